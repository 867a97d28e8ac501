// "Optional notes for history file <name>": the notes window that closes every
// history file.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace shell {

class frmHistory : public QDialog {
    Q_OBJECT
public:
    frmHistory(const QString& fileName, const QString& notes, QWidget* owner);
    QString Notes() const { return txtNotes->toPlainText(); }

private:
    QPlainTextEdit* txtNotes;
    QPushButton* cmdOK;
};

}  // namespace shell
