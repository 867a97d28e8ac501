// The "Error" window.
#include "error_window.h"

#include "window_utils.h"

#include <QVBoxLayout>

namespace shell {

// Shows one centred, wrapped message until the user leaves through Exit, which accepts the dialog.
// The text is copied into the label at construction, so a later change to the caller's string does
// not reach an open window.
frmError1::frmError1(const QString& message, QWidget* owner) : QDialog(owner) {
    setObjectName("frmError1");
    setWindowTitle("Error");
    lblMessage = new QLabel(message, this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    QFont font = lblMessage->font();
    // Works in fractional points, so 10 becomes 11.5 without rounding.
    font.setPointSizeF(font.pointSizeF() * 1.15);
    lblMessage->setFont(font);
    cmdExit = MakeButton(this, " &Exit", "cmdExit", "Exit", [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);
    setMinimumWidth(360);
}

}  // namespace shell
