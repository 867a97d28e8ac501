// The "About Vantrel" window.
#include "about_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace shell {

// Builds the whole dialog in its constructor and keeps no state beyond the button. The labels, the
// button and the layout are all parented to the window, so Qt deletes them with it, and OK closes
// it through accept.
frmAbout::frmAbout(QWidget* owner) : QDialog(owner) {
    setObjectName("frmAbout");
    setWindowTitle("About Vantrel");
    auto* name = new QLabel("Vantrel", this);
    name->setObjectName("lblName");
    QFont big = name->font();
    // Doubles whatever size the label's font has, so a 10-point font gives a 20-point name.
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    name->setFont(big);
    auto* version = new QLabel("Version 2.0", this);
    version->setObjectName("lblVersion");
    auto* purpose = new QLabel("Splits large files into pieces and joins them back, checked by CRC-32.", this);
    purpose->setWordWrap(true);
    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{name, version, purpose}) layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
}

}  // namespace shell
