// "Backup sets": every set of the BkupSet folder with its date and notes, to view,
// delete or select one.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "flex_grid.h"
#include "shell_actions.h"

#include <QDialog>
#include <QPushButton>

namespace archive {

class frmBackupSet : public QDialog {
    Q_OBJECT
public:
    frmBackupSet(shell::AppContext& context, platform::Shell& shell, shell::Dialogs& dialogs, QWidget* owner);
    // The set chosen with Select, or "".
    const QString& Selected() const { return selected_; }

private:
    void ListSets();
    // The set the current cell names, or "" (after "File not found" when `report`).
    QString CurrentSet(bool report = true);

    shell::AppContext& context_;
    platform::Shell& shell_;
    shell::Dialogs& dialogs_;
    QString folder_, selected_;
    shell::FlexGrid* MSFlexGrid1;
    QPushButton* cmdViewBackupSet;
    QPushButton* cmdDeleteBackupSet;
    QPushButton* cmdSelectSet;
    QPushButton* cmdExit;
};

}  // namespace archive
