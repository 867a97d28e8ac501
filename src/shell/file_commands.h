// The right-click menu of file commands of the Split and Merge file panels.
#pragma once

#include "dialogs.h"
#include "shell_actions.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>

namespace shell {

class FileCommands : public QObject {
    Q_OBJECT
public:
    // The seams are fetched on each use, so that the owner may swap them.
    FileCommands(std::function<platform::Shell&()> shell, std::function<Dialogs&()> dialogs,
                 std::function<void(const QString&)> status, QWidget* owner);
    ~FileCommands() override { delete menu_; }

    // Readies the menu for a file: "Open" only when the file exists and has a
    // program; `reselect` runs after a delete that removed the file.
    QMenu& Prepare(const QString& path, std::function<void()> reselect);
    void Popup(const QString& path, const QPoint& where, std::function<void()> reselect);

private:
    std::function<platform::Shell&()> shell_;
    std::function<Dialogs&()> dialogs_;
    std::function<void(const QString&)> status_;
    QWidget* owner_;
    QPointer<QMenu> menu_;   // the owner may have deleted it first
    QAction* open_;
    QString path_;
    std::function<void()> reselect_;
};

}  // namespace shell
