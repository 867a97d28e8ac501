// "Open With": the programs registered for a file's type, or a command to type.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace platform {

class frmOpenWith : public QDialog {
    Q_OBJECT
public:
    frmOpenWith(const QString& path, const QStringList& entryIds, QWidget* owner);

    // The desktop entry picked, or empty when a command was typed instead.
    QString ChosenEntry() const;
    QString TypedCommand() const { return txtCommand->text().trimmed(); }

private:
    QListWidget* lstPrograms;
    QLineEdit* txtCommand;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};

}  // namespace platform
