#include "run_folder.h"

#include "debug_log.h"
#include "run_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvzip {
namespace {

bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The new name survives a crash only once its folder's entry is on disk too.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

PrivateRunFolder::PrivateRunFolder(const QString& parent, const QString& archive)
    : archive_(archive), archiveExisted_(!archive.isEmpty() && Exists(archive)) {
    QByteArray pattern = QFile::encodeName(parent + "/" + kRunFolderPrefix + "XXXXXX");
    if (!::mkdtemp(pattern.data())) return;
    path_ = QFile::decodeName(pattern);
    Shared().Run = this;
}

PrivateRunFolder::~PrivateRunFolder() {
    if (path_.isEmpty()) return;
    if (Shared().Run == this) Shared().Run = nullptr;
    if (!MayClean()) {
        AddDebugLine("The archive is missing , its temporary files are kept in " + path_);
        WriteDebugLog();
        return;
    }
    QDir(path_).removeRecursively();
}

bool PrivateRunFolder::MayClean() const { return !archiveExisted_ || Exists(archive_); }

int PrivateRunFolder::Commit(int code) const {
    if (code != 0 || !Exists(Result())) return code;
    return ReplaceArchive(Result(), archive_) ? code : 14;
}

bool ReplaceArchive(const QString& result, const QString& archive) {
    const QByteArray from = QFile::encodeName(result), to = QFile::encodeName(archive);
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat old {};
    bool ready = true;
    if (::stat(to.constData(), &old) == 0) {
        // Root may keep the owner too; anyone else keeps the archive as their own.
        (void)!::fchown(fd, old.st_uid, old.st_gid);
        ready = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ready = ::fchmod(fd, 0666 & ~mask) == 0;
    }
    ready = ready && ::fsync(fd) == 0;
    ::close(fd);
    if (!ready || ::rename(from.constData(), to.constData()) != 0) return false;
    SyncFolder(QFileInfo(archive).absolutePath());
    return true;
}

}  // namespace corvzip
