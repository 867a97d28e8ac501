#include "mount_watcher.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <utility>

namespace shell {

MountWatcher::MountWatcher(const QString& path, QObject* parent) : QObject(parent), path_(path) {
    // The descriptor is opened before the first read, so that no change falls between.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    struct statfs fs {};
    if (fd_ >= 0 && ::fstatfs(fd_, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
        connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::Recheck);
    } else {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        files_ = new QFileSystemWatcher(this);
        connect(files_, &QFileSystemWatcher::fileChanged, this, [this] {
            Rewatch();
            Recheck();
        });
        Rewatch();
    }
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) text_ = file.readAll();
}

MountWatcher::~MountWatcher() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

// A file replaced by a rename is a new file: watch whatever carries the name now.
void MountWatcher::Rewatch() {
    files_->removePath(path_);
    files_->addPath(path_);
}

void MountWatcher::Recheck() {
    QFile file(path_);
    // A table that cannot be read says nothing about the mounts: keep the last one.
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray text = file.readAll();
    if (text.isEmpty() || text == text_) return;
    text_ = std::move(text);
    emit Changed(text_);
}

}  // namespace shell
