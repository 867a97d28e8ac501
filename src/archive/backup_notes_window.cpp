// The "Backup set notes" window.
#include "backup_notes_window.h"

#include "window_utils.h"

#include <QLabel>
#include <QVBoxLayout>

namespace archive {

frmBackup::frmBackup(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("frmBackup");
    setWindowTitle("Backup set notes");
    txtNotes = new QLineEdit(this);
    txtNotes->setObjectName("txtNotes");
    txtNotes->setToolTip("Enter backup set notes");
    // Exit accepts, while the title bar's close button and Esc reject. Notes() reads the field in
    // either case, so the dialog's result does not tell whether notes were entered.
    cmdExit = shell::MakeButton(this, "E&xit", "cmdExit", "Exit backup set", [this] { accept(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Enter backup set notes:", this));
    layout->addWidget(txtNotes);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);
    setMinimumWidth(420);
    // The window is not shown yet; Qt keeps the request and the field has the focus on opening.
    txtNotes->setFocus();
}

}  // namespace archive
