// "Error": the error window, one message, one button.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace shell {

class frmError1 : public QDialog {
    Q_OBJECT
public:
    frmError1(const QString& message, QWidget* owner);

private:
    QLabel* lblMessage;
    QPushButton* cmdExit;
};

}  // namespace shell
