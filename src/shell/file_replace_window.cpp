// The "File replace" window.
#include "file_replace_window.h"

#include "window_utils.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace shell {

// Leaving by any way other than the "cmdDelete" button, the Escape key included, keeps the initial
// "n", so an existing file is replaced only on an explicit yes. The three lines are shown as
// given, between the "already exists" text and the question.
frmReplace::frmReplace(const QString& line1, const QString& line2, const QString& line3, QWidget* owner)
    : QDialog(owner) {
    setObjectName("frmReplace");
    setWindowTitle("File replace");
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto centred = [this](const QString& text, const char* name) {
        auto* label = new QLabel(text, this);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    QLabel* exists = centred("File already exists:", "lblExists");
    QLabel* question = centred("Do you would to replace the file?", "lblQuestion");
    lblLine1 = centred(line1, "lblLine1");
    lblLine2 = centred(line2, "lblLine2");
    lblLine3 = centred(line3, "lblLine3");
    cmdDelete = MakeButton(this, " &Delete", "cmdDelete", "Replace the file", [this] {
        // Set before accept(), which ends a modal exec(), so that whoever waited on the dialog
        // reads the final answer.
        answer_ = "y";
        accept();
    });
    cmdNo = MakeButton(this, " &No", "cmdNo", "Do not replace the file", [this] { reject(); });
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(exists, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDelete);
    buttons->addWidget(cmdNo);
    buttons->addStretch();
    // Built on the window itself, this layout takes ownership of the two parentless rows as they
    // are added to it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    for (QLabel* l : {lblLine1, lblLine2, lblLine3}) layout->addWidget(l);
    layout->addWidget(question);
    layout->addLayout(buttons);
    RemoveCloseCommand(*this);
}

}  // namespace shell
