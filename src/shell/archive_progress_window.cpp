// The archive progress window, which shows no caption.
#include "archive_progress_window.h"

#include "piece_progress_window.h"
#include "window_utils.h"

#include <QVBoxLayout>

namespace shell {

// Builds a caption-less tool window that does no archive work itself. The caller's texts arrive
// through SetLines, and a click on Cancel goes out through the stored callback; the window neither
// closes nor hides itself on that click.
frmAVI2::frmAVI2(const QString& startupFolder, std::function<void()> cancel, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint), cancel_(std::move(cancel)) {
    setObjectName("frmAVI2");
    picAnimation = MakeAnimation(*this, startupFolder);
    auto value = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setWordWrap(true);
        return label;
    };
    lblLine1 = value("lblLine1");
    // Reserves the height up front, so a short text does not pull the lower rows up: at a line
    // spacing of 16 pixels the label keeps 48.
    lblLine1->setMinimumHeight(lblLine1->fontMetrics().lineSpacing() * 3);
    lblLine1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblLine2 = value("lblLine2");
    lblLine3 = value("lblLine3");
    cmdCancel = MakeButton(this, " &Cancel", "cmdCancel", "Cancel Operation", [this] {
        // Calling an empty std::function would throw, so without a callback the click does
        // nothing.
        if (cancel_) cancel_();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picAnimation);
    for (QLabel* l : {lblLine1, lblLine2, lblLine3}) layout->addWidget(l);
    layout->addWidget(cmdCancel, 0, Qt::AlignHCenter);
    resize(480, 280);
}

void frmAVI2::SetLines(const QString& first, const QString& second, const QString& third) {
    lblLine1->setText(first);
    lblLine2->setText(second);
    lblLine3->setText(third);
}

}  // namespace shell
