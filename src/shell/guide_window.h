// "Vantrel Help": the user's guide in a window of the program's own, for desktops
// without a web browser.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QTextBrowser>

namespace shell {

class frmGuide : public QDialog {
    Q_OBJECT
public:
    explicit frmGuide(QWidget* owner);
    // Shows the guide (an HTML file) and brings the window to the front.
    void Show(const QString& path);

private:
    void Follow(const QUrl& link);

    QTextBrowser* txtGuide;
    QPushButton* cmdClose;
};

}  // namespace shell
