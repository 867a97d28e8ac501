// The "Vantrel Help" window.
#include "guide_window.h"

#include "window_utils.h"

#include <QVBoxLayout>

namespace shell {

frmGuide::frmGuide(QWidget* owner) : QDialog(owner) {
    setObjectName("frmGuide");
    setWindowTitle("Vantrel Help");
    txtGuide = new QTextBrowser(this);
    txtGuide->setObjectName("txtGuide");
    // Links are followed here only within the guide's own files: with no browser
    // there is nothing to hand a web address to.
    txtGuide->setOpenLinks(false);
    connect(txtGuide, &QTextBrowser::anchorClicked, this, &frmGuide::Follow);
    cmdClose = MakeButton(this, "&Close", "cmdClose", "Close the help", [this] { close(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtGuide, 1);
    layout->addWidget(cmdClose, 0, Qt::AlignRight);
    resize(760, 600);
}

void frmGuide::Show(const QString& path) {
    txtGuide->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
}

void frmGuide::Follow(const QUrl& link) {
    const QUrl target = txtGuide->source().resolved(link);
    if (target.isLocalFile()) txtGuide->setSource(target);
}

}  // namespace shell
