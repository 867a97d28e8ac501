// "Split file header": one piece's header, read when the window opens.
#pragma once

#include "app_context.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace shell {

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

// The Header window of one file, modal; the path becomes the shared HeaderFilePath.
void ShowHeaderWindow(shell::AppContext& context, const QString& path, QWidget* owner);

}  // namespace shell
