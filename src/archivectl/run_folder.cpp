#include "run_folder.h"

#include "debug_log.h"
#include "run_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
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

// Every run holds a lock on its folder's "owner" file, which names its archive; the
// lock is published already taken, so a folder whose lock is free belongs to a run
// that was killed.
int TakeOwnerLock(const QString& folder, const QString& archive) {
    const QByteArray temporary = QFile::encodeName(folder + "/owner.new"), owner = QFile::encodeName(folder + "/owner");
    const int fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    const QByteArray name = QFile::encodeName(QFileInfo(archive).fileName());
    if (::flock(fd, LOCK_EX) != 0 || ::write(fd, name.constData(), name.size()) != name.size() ||
        ::rename(temporary.constData(), owner.constData()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the folders of killed runs in `parent`, except those whose archive is
// missing: their files may be all that is left of it.
void SweepKilledRuns(const QString& parent) {
    QDir folder(parent);
    for (const QString& name : folder.entryList({QString(kRunFolderPrefix) + "*"}, QDir::Dirs | QDir::Hidden)) {
        const QString run = parent + "/" + name;
        struct stat st {};
        if (::lstat(QFile::encodeName(run).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const int fd = ::open(QFile::encodeName(run + "/owner").constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            char archive[4096];
            const ssize_t size = ::read(fd, archive, sizeof archive);
            const QString of = QFile::decodeName(QByteArray(archive, size > 0 ? static_cast<int>(size) : 0));
            // A run that replaced no archive (a private copy to unzip) leaves nothing of value.
            if (size == 0 || (size > 0 && Exists(parent + "/" + of))) QDir(run).removeRecursively();
        }
        ::close(fd);
    }
}

}  // namespace

PrivateRunFolder::PrivateRunFolder(const QString& parent, const QString& archive)
    : archive_(archive) {
    archiveExisted_ = !archive.isEmpty() && ::stat(QFile::encodeName(archive).constData(), &archiveSeen_) == 0;
    SweepKilledRuns(parent);
    QByteArray pattern = QFile::encodeName(parent + "/" + kRunFolderPrefix + "XXXXXX");
    if (!::mkdtemp(pattern.data())) return;
    const QString made = QFile::decodeName(pattern);
    lock_ = TakeOwnerLock(made, archive);
    if (lock_ < 0) {
        QDir(made).removeRecursively();
        return;
    }
    path_ = made;
    const std::lock_guard hold(Shared().RunLock);
    Shared().Run = this;
}

PrivateRunFolder::~PrivateRunFolder() {
    if (path_.isEmpty()) return;
    {
        const std::lock_guard hold(Shared().RunLock);
        if (Shared().Run == this) Shared().Run = nullptr;
    }
    // Closed first: a network file system keeps a removed file that is still open.
    ::close(lock_);
    if (!MayClean()) {
        AddDebugLine("The archive is missing , its temporary files are kept in " + path_);
        WriteDebugLog();
        return;
    }
    QDir(path_).removeRecursively();
}

bool PrivateRunFolder::MayClean() const { return !archiveExisted_ || Exists(archive_); }

bool PrivateRunFolder::ArchiveChanged() const {
    struct stat now {};
    if (::stat(QFile::encodeName(archive_).constData(), &now) != 0) return false;
    const struct stat& was = archiveSeen_;
    return !archiveExisted_ || now.st_dev != was.st_dev || now.st_ino != was.st_ino || now.st_size != was.st_size ||
           now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec ||
           now.st_ctim.tv_sec != was.st_ctim.tv_sec || now.st_ctim.tv_nsec != was.st_ctim.tv_nsec;
}

int PrivateRunFolder::Commit(int code) {
    if (code != 0 || !Exists(Result())) return code;
    if (ArchiveChanged()) {
        AddDebugLine("The archive was changed by another run in the meantime , it is left as that run made it");
        WriteDebugLog();
        return 14;
    }
    if (!ReplaceArchive(Result(), archive_)) return 14;
    // Several zip runs of one call (a list file) each build on the last one's archive.
    archiveExisted_ = ::stat(QFile::encodeName(archive_).constData(), &archiveSeen_) == 0;
    return code;
}

bool ReplaceArchive(const QString& result, const QString& archive) {
    const QByteArray from = QFile::encodeName(result), to = QFile::encodeName(archive);
    const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat old {};
    const bool replacing = ::stat(to.constData(), &old) == 0;
    bool ready = true;
    if (replacing) {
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
    if (!ready) return false;
    if (!replacing) {
        // A new archive never takes the place of one that another run made meanwhile.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0 &&
            (errno != EINVAL || Exists(archive) || ::rename(from.constData(), to.constData()) != 0))
            return false;
    } else if (::rename(from.constData(), to.constData()) != 0) {
        return false;
    }
    SyncFolder(QFileInfo(archive).absolutePath());
    return true;
}

}  // namespace corvzip
