/*
 * Offers one reusable context menu for a file, plus the slack clean-up as a guarded run. Prepare
 * must come before the menu is shown: it stores the path, folder and reselect callback that the
 * entries read when clicked. The shell and dialogs are fetched through functions at each click, so
 * the menu keeps no reference to either.
 */
#include "file_commands.h"

#include "off_thread.h"
#include "tab_host.h"

namespace shell {

stamina::Failure CleanSlackRun(TabHost& host, const QString& path) {
    // The guard lives until the function returns and so spans the whole worker call. When no run
    // is granted, the file is left untouched and the result reads as an abort.
    const auto run = host.BeginRun(RunCancel::AbortRequested, "A clean-up of slack bytes");
    if (!run) return {stamina::kOperationAborted};
    return OffThread([file = path.toStdString()] { return stamina::CleanSlack(file); });
}

FileCommands::FileCommands(std::function<platform::Shell&()> shell, std::function<Dialogs&()> dialogs,
                           std::function<void(const QString&)> status, std::function<void(const QString&)> open,
                           std::function<stamina::Failure(const QString&)> cleanSlack, QWidget* owner)
    : QObject(owner), shell_(std::move(shell)), dialogs_(std::move(dialogs)), status_(std::move(status)),
      openChosen_(std::move(open)), cleanSlack_(std::move(cleanSlack)), owner_(owner) {
    menu_ = new QMenu(owner);
    menu_->setObjectName("mnuFileCommands");
    fileEntries_ << menu_->addAction("Clean Slack", this, [this] {
        const stamina::Failure failed = cleanSlack_(path_);
        if (failed.Cancelled()) return;
        if (failed.Failed())
            dialogs_().ShowError(QString::fromStdString(stamina::ErrorText(failed.Code)));
        else
            status_("Clean slack completed.");
    });
    fileEntries_ << menu_->addAction("Properties", this, [this] { shell_().ShowProperties(path_, owner_); });
    fileEntries_ << menu_->addAction("Delete", this, [this] {
        shell_().MoveToTrash(path_, owner_);
        // Reselects only once the file is really gone, so a deletion that was declined or failed
        // leaves the selection alone.
        if (!stamina::FileExists(path_.toStdString()) && reselect_) reselect_();
    });
    fileEntries_ << menu_->addAction("Explorer", this, [this] { shell_().ShowInFileManager(path_); });
    fileEntries_ << menu_->addAction("Notepad", this, [this] { shell_().ViewText(path_); });
    fileEntries_ << (open_ = menu_->addAction("Open", this, [this] { shell_().OpenFile(path_); }));
    fileEntries_ << menu_->addAction("OpenWith", this, [this] { shell_().OpenWith(path_, owner_); });
    fileEntries_ << menu_->addSeparator();
    // Not added to fileEntries_, so it stays visible when no file is selected.
    menu_->addAction("Open...", this, [this] {
        const QString chosen = dialogs_().OpenFile("Open", "All files (*.*)|*.*", folder_);
        if (!chosen.isEmpty()) openChosen_(chosen);
    });
}

QMenu& FileCommands::Prepare(const QString& path, const QString& folder, std::function<void()> reselect) {
    path_ = path;
    folder_ = folder;
    reselect_ = std::move(reselect);
    for (QAction* entry : fileEntries_) entry->setVisible(!path.isEmpty());
    // Must follow the loop, which also covers this entry and would otherwise show it again for a
    // file that is missing or has no associated program.
    open_->setVisible(stamina::FileExists(path.toStdString()) && !shell_().AssociatedProgram(path).isEmpty());
    return *menu_;
}

void FileCommands::Popup(const QString& path, const QString& folder, const QPoint& where,
                         std::function<void()> reselect) {
    Prepare(path, folder, std::move(reselect)).popup(where);
}

}  // namespace shell
