// "Merge verify": the pieces of a set in a grid, with what is wrong with each.
#pragma once

#include "dialogs.h"
#include "flex_grid.h"
#include "merge_plan.h"

#include <QDialog>
#include <QPushButton>

#include <functional>

namespace merge {

class frmVerify : public QDialog {
    Q_OBJECT
public:
    // `path` and `name` are the shared HeaderFilePath and HeaderFileName.
    // The Print button writes its PDF (when there is no printer) under `startupFolder`
    // and tells how it went through `status`, as the main window's Print does.
    frmVerify(const QString& path, const QString& name, PieceReach reach, const QString& startupFolder,
              std::function<void(const QString&)> status, QWidget* owner);
    // Fills the grid, reading the set away from the window's thread: our set's headers;
    // a set with recovery pieces at hand, and another tool's plain set with checksum
    // files, also its pieces' data, in the piece progress window. False when Cancel was
    // pressed there: the window then has no verdict to show.
    bool Check(shell::Dialogs& dialogs);

private:
    QString path_, name_;
    PieceReach reach_;
    bool recovery_, plain_;   // how the set is checked
    shell::FlexGrid* grdVerify;
    QPushButton* cmdExit;
    QPushButton* cmdPrint;
};

}  // namespace merge
