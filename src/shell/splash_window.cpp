// The start-up splash, which shows no caption.
#include "splash_window.h"

#include "placement.h"

#include <QVBoxLayout>

namespace shell {

frmSplash::frmSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("frmSplash");
    setAttribute(Qt::WA_DeleteOnClose);
    // The theme's own window colours, so the name reads on light and dark desktops.
    setAutoFillBackground(true);
    lblTitle = new QLabel("Vantrel v2.0", this);
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont font = lblTitle->font();
    font.setPointSize(36);
    font.setBold(true);
    lblTitle->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    resize(480, 200);
    CentreWhenShown(*this, owner);
}

}  // namespace shell
