// "Merge verify": the pieces of a set in a grid, with what is wrong with each.
#pragma once

#include "flex_grid.h"

#include <QDialog>
#include <QPushButton>

namespace merge {

class frmVerify : public QDialog {
    Q_OBJECT
public:
    // `path` and `name` are the shared HeaderFilePath and HeaderFileName.
    // The Print button writes its PDF (when there is no printer) under `startupFolder`.
    frmVerify(const QString& path, const QString& name, bool onDiskette, const QString& startupFolder, QWidget* owner);

private:
    shell::FlexGrid* grdVerify;
    QPushButton* cmdExit;
    QPushButton* cmdPrint;
};

}  // namespace merge
