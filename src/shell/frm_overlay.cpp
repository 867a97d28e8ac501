/*
 * Shows a list of lines and asks whether to go on, recording "y" only when Continue is clicked.
 * Cancel rejects the dialog and leaves the answer as it was.
 */
#include "frm_overlay.h"

#include "window_utils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace shell {

frmOverlay::frmOverlay(const QString& caption, const QStringList& lines, QWidget* owner) : QDialog(owner) {
    setObjectName("frmOverlay");
    setWindowTitle(caption);
    lstSummary = new QListWidget(this);
    lstSummary->setObjectName("lstSummary");
    lstSummary->addItems(lines);
    cmdContinue = new QPushButton("&Continue", this);
    cmdContinue->setObjectName("cmdContinue");
    cmdCancel = new QPushButton("Ca&ncel", this);
    cmdCancel->setObjectName("cmdCancel");
    // Needs both buttons to exist already. These are the default tips, which a later call can
    // replace for another operation.
    SetToolTips("Start the zip operation", "Cancel the zip operation");
    connect(cmdContinue, &QPushButton::clicked, this, [this] {
        FlashButton(*cmdContinue);
        // Stored before accept() closes the dialog, so the answer is in place when a modal caller
        // resumes.
        answer_ = "y";
        accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        FlashButton(*cmdCancel);
        reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstSummary);
    layout->addLayout(buttons);
    resize(520, 360);
    RemoveCloseCommand(*this);
}

void frmOverlay::SetToolTips(const QString& continueTip, const QString& cancelTip) {
    cmdContinue->setToolTip(continueTip);
    cmdCancel->setToolTip(cancelTip);
}

}  // namespace shell
