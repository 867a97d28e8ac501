// The summary window, captioned as its caller asks.
#include "summary_window.h"

#include "window_utils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace shell {

// Builds the list and the two buttons as children of the dialog, which deletes them with itself.
// The tool tips set here speak of zipping; a caller with another task replaces them through
// SetToolTips.
frmOverlay::frmOverlay(const QString& caption, const QStringList& lines, QWidget* owner) : QDialog(owner) {
    setObjectName("frmOverlay");
    setWindowTitle(caption);
    lstSummary = new QListWidget(this);
    lstSummary->setObjectName("lstSummary");
    lstSummary->addItems(lines);
    cmdContinue = MakeButton(this, "&Continue", "cmdContinue", "Start the zip operation", [this] {
        // Set before accept(), so whoever reacts to the dialog's end already finds the answer;
        // Cancel leaves answer_ untouched.
        answer_ = "y";
        accept();
    });
    cmdCancel = MakeButton(this, "Ca&ncel", "cmdCancel", "Cancel the zip operation", [this] { reject(); });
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
