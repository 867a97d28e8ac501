// The right-click menu of file commands of the Split and Merge file panels.
#pragma once

#include "dialogs.h"
#include "shell_actions.h"
#include "stamina.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>

namespace shell {

class TabHost;

// Clears the slack bytes after the end of `path` as a run of its own: the write and
// its syncs on a worker thread, every start disabled meanwhile.
stamina::Failure CleanSlackRun(TabHost& host, const QString& path);

class FileCommands : public QObject {
    Q_OBJECT
public:
    // The seams are fetched on each use, so that the owner may swap them. `open`
    // takes the file chosen with "Open..."; `cleanSlack` clears a file's slack bytes.
    FileCommands(std::function<platform::Shell&()> shell, std::function<Dialogs&()> dialogs,
                 std::function<void(const QString&)> status, std::function<void(const QString&)> open,
                 std::function<stamina::Failure(const QString&)> cleanSlack, QWidget* owner);
    ~FileCommands() override { delete menu_; }

    // Readies the menu for a file of the panel showing `folder`: "Open" only when the
    // file exists and has a program; without a file only "Open...", which starts in
    // `folder`. `reselect` runs after a delete that removed the file.
    QMenu& Prepare(const QString& path, const QString& folder, std::function<void()> reselect);
    void Popup(const QString& path, const QString& folder, const QPoint& where, std::function<void()> reselect);

private:
    std::function<platform::Shell&()> shell_;
    std::function<Dialogs&()> dialogs_;
    std::function<void(const QString&)> status_;
    std::function<void(const QString&)> openChosen_;
    std::function<stamina::Failure(const QString&)> cleanSlack_;
    QWidget* owner_;
    QPointer<QMenu> menu_;   // the owner may have deleted it first
    QAction* open_;
    QList<QAction*> fileEntries_;   // those that act on the selected file
    QString path_, folder_;
    std::function<void()> reselect_;
};

}  // namespace shell
