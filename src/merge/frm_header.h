// "Split file header": one piece's header, read when the window opens.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace merge {

class frmHeader : public QDialog {
    Q_OBJECT
public:
    // `path` is the shared HeaderFilePath of the caller.
    frmHeader(const QString& path, QWidget* owner);

private:
    QLabel* lblNumber;
    QLabel* lblName;
    QLabel* lblDate;
    QPushButton* cmdExit;
};

}  // namespace merge
