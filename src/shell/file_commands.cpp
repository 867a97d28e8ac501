#include "file_commands.h"

#include "stamina.h"

namespace shell {

FileCommands::FileCommands(std::function<platform::Shell&()> shell, std::function<Dialogs&()> dialogs,
                           std::function<void(const QString&)> status, QWidget* owner)
    : QObject(owner), shell_(std::move(shell)), dialogs_(std::move(dialogs)), status_(std::move(status)), owner_(owner) {
    menu_ = new QMenu(owner);
    menu_->setObjectName("mnuFileCommands");
    menu_->addAction("Clean Slack", this, [this] {
        if (stamina::CleanSlack(path_.toStdString()) != 0)
            dialogs_().ShowError(QString::fromStdString(stamina::ErrorText(stamina::LastErrorCode())));
        else
            status_("Clean slack completed.");
    });
    menu_->addAction("Properties", this, [this] { shell_().ShowProperties(path_, owner_); });
    menu_->addAction("Delete", this, [this] {
        shell_().MoveToTrash(path_, owner_);
        if (!stamina::FileExists(path_.toStdString()) && reselect_) reselect_();
    });
    menu_->addAction("Explorer", this, [this] { shell_().ShowInFileManager(path_); });
    menu_->addAction("Notepad", this, [this] { shell_().ViewText(path_); });
    open_ = menu_->addAction("Open", this, [this] { shell_().OpenFile(path_); });
    menu_->addAction("OpenWith", this, [this] { shell_().OpenWith(path_, owner_); });
}

QMenu& FileCommands::Prepare(const QString& path, std::function<void()> reselect) {
    path_ = path;
    reselect_ = std::move(reselect);
    open_->setVisible(stamina::FileExists(path.toStdString()) && !shell_().AssociatedProgram(path).isEmpty());
    return *menu_;
}

void FileCommands::Popup(const QString& path, const QPoint& where, std::function<void()> reselect) {
    Prepare(path, std::move(reselect)).popup(where);
}

}  // namespace shell
