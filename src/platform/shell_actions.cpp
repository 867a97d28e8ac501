/*
 * Carries out the program's requests to the desktop by finding the right application and starting
 * it detached. Opening a file goes from its MIME type to the default application's entry id, then
 * through LaunchEntry, which builds the argument vector, to Start. Folders and text viewing join
 * the same path with a fixed MIME type. The file manager is asked over D-Bus, and trashing goes
 * through TrashFile whether or not a question came first.
 */
#include "shell_actions.h"

#include "stamina.h"

#include "desktop_entries.h"
#include "open_with_window.h"
#include "properties_window.h"
#include "terminal_emulator.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

QString MimeTypeOf(const QString& path) {
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(path).name();
}

// Detached, and without our standard streams: what the program prints is its own.
bool Start(const QStringList& args) {
    // front() on an empty list is undefined, so an empty command ends here as a failure.
    if (args.isEmpty()) return false;
    QProcess process;
    process.setProgram(args.front());
    process.setArguments(args.mid(1));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // True means the process was started; its exit code is never seen.
    return process.startDetached();
}

}  // namespace

bool LaunchEntry(const QString& entryId, const QString& file) {
    const DesktopEntry entry = FindDesktopEntry(entryId);
    if (entry.Id.isEmpty()) return false;
    const QStringList terminal = entry.Terminal ? TerminalCommand() : QStringList();
    if (entry.Terminal && terminal.isEmpty()) return false;
    // The terminal's arguments come first: {"/usr/bin/xterm", "-e"} plus the entry's {"top"} runs
    // xterm -e top. Without a terminal the prefix is an empty list and adds nothing.
    return Start(terminal + ExecArguments(entry, file));
}

bool TrashFile(const QString& path) {
    // Without the data folder Qt would make the trash in the current folder.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(path);
    return file.moveToTrash() && QFileInfo(file.fileName()).isAbsolute() && file.fileName().contains("/Trash/");
}

bool DesktopShell::OpenFile(const QString& path) { return LaunchEntry(DefaultApplication(MimeTypeOf(path)), path); }

QString DesktopShell::AssociatedProgram(const QString& path) {
    const QString id = DefaultApplication(MimeTypeOf(path));
    return id.isEmpty() ? QString() : FindDesktopEntry(id).Name;
}

// False covers a cancelled dialog and an empty command as well as a failed start. A picked entry
// wins over typed text.
bool DesktopShell::OpenWith(const QString& path, QWidget* owner) {
    frmOpenWith chooser(path, RunnableApplicationsFor(MimeTypeOf(path)), owner);
    if (chooser.exec() != QDialog::Accepted) return false;
    if (!chooser.ChosenEntry().isEmpty()) return LaunchEntry(chooser.ChosenEntry(), path);
    QStringList args = SplitCommand(chooser.TypedCommand());
    if (args.isEmpty()) return false;
    // The file goes last as one argument of its own, so blanks in its path don't split it:
    // {"less", "-N"} becomes less -N "/a/my file".
    return Start(args << path);
}

bool DesktopShell::ShowInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the caller for at most 3000 ms. An error reply, a timeout or no such service leads to
    // opening the containing folder, without the file selected.
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    return OpenFolder(QFileInfo(path).absolutePath());
}

bool DesktopShell::OpenFolder(const QString& folder) { return LaunchEntry(DefaultApplication("inode/directory"), folder); }

// Looks up the program for text/plain whatever the file's own type, so a script or a web page
// opens as text too.
bool DesktopShell::ViewText(const QString& path) { return LaunchEntry(DefaultApplication("text/plain"), path); }

bool DesktopShell::FormatDisk(const QString& root) {
    const QString utility = QStandardPaths::findExecutable("gnome-disks");
    if (utility.isEmpty()) return false;
    // root must equal the mount point's text exactly, as the disk utility needs the device behind
    // it. True means the utility was started, not that anything was formatted.
    for (const stamina::Volume& v : stamina::MountedVolumes())
        if (QString::fromStdString(v.Root) == root)
            return QProcess::startDetached(utility, {"--block-device", QString::fromStdString(v.Device)});
    return false;
}

void DesktopShell::ShowProperties(const QString& path, QWidget* owner) {
    frmProperties properties(path, owner);
    properties.exec();
}

bool DesktopShell::MoveToTrash(const QString& path, QWidget* owner) {
    const QString name = QFileInfo(path).fileName();
    // Closing the box counts as No, since just Yes goes on.
    if (QMessageBox::question(owner, "Confirm File Delete",
                              "Are you sure you want to move '" + name + "' to the trash?") != QMessageBox::Yes)
        return false;
    return TrashFile(path);
}

bool DesktopShell::MoveToTrashConfirmed(const QString& path) { return TrashFile(path); }

void DesktopShell::Beep() { QApplication::beep(); }

}  // namespace platform
