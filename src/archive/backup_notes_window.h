// "Backup set notes": one line of notes for a backup set being saved.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace archive {

class frmBackup : public QDialog {
    Q_OBJECT
public:
    explicit frmBackup(QWidget* owner);
    // The text of the field, however the window was closed.
    QString Notes() const { return txtNotes->text(); }

private:
    QLineEdit* txtNotes;
    QPushButton* cmdExit;
};

}  // namespace archive
