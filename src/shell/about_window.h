// "About Vantrel".
#pragma once

#include <QDialog>
#include <QPushButton>

namespace shell {

// A dialog complete once constructed; its OK button only accepts it.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner);

private:
    QPushButton* cmdOK;
};

}  // namespace shell
