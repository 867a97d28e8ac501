// Files that take their final name only once they are complete.
#include "internal.h"

#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace stamina::detail {
namespace {

constexpr char kMark[] = ".vtrl-partial-";
constexpr size_t kRandomChars = 6;

// The hidden name shared by every partial file of `name`, cut so that the whole
// name stays within the file system's limit.
std::string PartialPrefix(const std::string& name) {
    const size_t room = NAME_MAX - 1 - (sizeof kMark - 1) - kRandomChars;
    return "." + CutAtCharacter(name, room) + kMark;
}

std::string RandomChars() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomChars];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the random source any value will do: O_EXCL keeps names apart.
        static unsigned counter = 0;
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>((::getpid() >> i) + counter++);
    }
    std::string text;
    for (unsigned char b : bytes) text += kChars[b % (sizeof kChars - 1)];
    return text;
}

// A marked file whose writer died (kill, crash, power cut) holds no lock: remove it.
// Every live writer holds a lock on its own, so a run going on at the same time keeps
// its file; other users' files and anything but a regular file are left alone.
void RemoveStale(int folder, const std::string& prefix) {
    DIR* dir = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat named {}, opened {};
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != ::geteuid())
            continue;
        Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &opened) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
            continue;
        ::unlinkat(folder, name.c_str(), 0);
    }
    ::closedir(dir);
}

// The errors of a file system that cannot create a file without a name.
bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS; }

// A new marked file, locked. 0 or an errno value.
int CreateNamed(int folder, const std::string& prefix, mode_t mode, Fd& fd, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + RandomChars();
        // O_EXCL and O_NOFOLLOW: never through a link or into a file planted there.
        Fd created(::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!created && errno == EEXIST) continue;
        if (!created) return errno;
        // Another run's clean-up may have taken it for a stale one before the lock.
        struct stat st {};
        if (::flock(created.Get(), LOCK_EX) == 0 && ::fstat(created.Get(), &st) == 0 && st.st_nlink == 0) continue;
        fd = std::move(created);
        name = std::move(candidate);
        return 0;
    }
    return EEXIST;
}

}  // namespace

int PartialFile::Create(const std::string& path, mode_t mode) {
    Discard();
    auto [folderPath, name] = SplitFolder(path);
    // The folder is held open, so that the file ends in the folder it started in.
    Fd folder(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // A missing folder on the way to a new file is the folder's fault, not the file's.
    if (!folder) return errno == ENOENT ? -ENOTDIR : -errno;
    const std::string prefix = PartialPrefix(name);
    RemoveStale(folder.Get(), prefix);
    Fd fd(::openat(folder.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    std::string named;
    if (fd) {
        // Keeps the hidden name it gets on Commit safe from clean-ups.
        if (::flock(fd.Get(), LOCK_EX) != 0) { /* a file system without locks */ }
    } else if (!NoUnnamedFiles(errno)) {
        return -errno;
    } else if (int err = CreateNamed(folder.Get(), prefix, mode, fd, named); err != 0) {
        return -err;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        int err = errno;
        if (!named.empty()) ::unlinkat(folder.Get(), named.c_str(), 0);
        return -err;
    }
    fd_ = std::move(fd);
    folder_ = std::move(folder);
    name_ = std::move(named);
    final_ = name;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return 0;
}

bool PartialFile::StillThere() const {
    // No one else can reach a file without a name.
    if (name_.empty()) return static_cast<bool>(fd_);
    struct stat st {};
    return ::fstatat(folder_.Get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device_ &&
           st.st_ino == inode_;
}

int PartialFile::LinkUnnamed() {
    const std::string prefix = PartialPrefix(final_);
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix + RandomChars();
        // AT_EMPTY_PATH needs a privilege; the link in /proc does the same for everyone.
        if (::linkat(fd_.Get(), "", folder_.Get(), candidate.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, viaProc.c_str(), folder_.Get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            name_ = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int PartialFile::RenameNoReplace() {
    const int folder = folder_.Get();
    if (::renameat2(folder, name_.c_str(), folder, final_.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EEXIST) return kTargetExists;
    if (errno != EINVAL && errno != ENOSYS) return -errno;
    // A file system without that rename: a hard link cannot replace either.
    if (::linkat(folder, name_.c_str(), folder, final_.c_str(), 0) == 0) {
        ::unlinkat(folder, name_.c_str(), 0);
        return 0;
    }
    if (errno == EEXIST) return kTargetExists;
    if (errno != EPERM && errno != EOPNOTSUPP) return -errno;
    // Nor links (FAT): only a look before the rename is left.
    struct stat st {};
    if (::fstatat(folder, final_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return kTargetExists;
    return ::renameat(folder, name_.c_str(), folder, final_.c_str()) == 0 ? 0 : -errno;
}

int PartialFile::Commit(bool durable, bool replace) {
    auto fail = [this](int code) {
        Discard();
        return code;
    };
    if (!StillThere()) return fail(kTargetChanged);
    // A durable file's data reaches the disk before its name does, so a power cut
    // cannot leave an empty or half-written file under the final name.
    if (durable && ::fdatasync(fd_.Get()) != 0) return fail(-errno);
    // rename needs a name to move; a link cannot replace the final name.
    if (name_.empty()) {
        if (int err = LinkUnnamed(); err != 0) return fail(-err);
    }
    if (fd_.Close() != 0) return fail(-errno);
    // rename replaces a link planted at the final name instead of writing through it.
    if (!replace) {
        if (int code = RenameNoReplace(); code != 0) return fail(code);
    } else if (::renameat(folder_.Get(), name_.c_str(), folder_.Get(), final_.c_str()) != 0) {
        return fail(-errno);
    }
    name_.clear();
    if (durable) {
        Fd sync(::openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (sync && ::fsync(sync.Get()) != 0) { /* the file is in place; only its name may be late on disk */ }
    }
    folder_.Reset();
    return 0;
}

void PartialFile::Discard() {
    if (!name_.empty() && StillThere()) ::unlinkat(folder_.Get(), name_.c_str(), 0);
    fd_.Reset();
    folder_.Reset();
    name_.clear();
}

int ReplaceThroughPartial(const std::string& target, const struct stat& like, Inherit inherit,
                          const std::function<int(int out)>& fill) {
    PartialFile out;
    if (int code = out.Create(target, 0600); code != 0) return code;
    if (int code = fill(out.Get()); code != 0) return code;
    if (::fchmod(out.Get(), like.st_mode & 07777) != 0) return -errno;
    if (inherit == Inherit::Times) {
        struct timespec times[2] = {like.st_atim, like.st_mtim};
        if (::futimens(out.Get(), times) != 0) return -errno;
    } else if (::fchown(out.Get(), like.st_uid, like.st_gid) != 0) {
        // the group is best effort
    }
    // The permissions and owner reach the disk with the data.
    if (::fsync(out.Get()) != 0) return -errno;
    return out.Commit();
}

}  // namespace stamina::detail

namespace stamina {

namespace {

int WriteNewFileSteps(const std::string& path, uint32_t mode, const std::function<bool(const AppendBytes&)>& fill) {
    using namespace detail;
    PartialFile out;
    if (int code = out.Create(path, static_cast<mode_t>(mode & 07777)); code != 0) return FailWith(code);
    int64_t offset = 0;
    int writeError = 0;
    const AppendBytes append = [&](const void* data, size_t size) {
        if (!WriteAt(out.Get(), data, size, offset)) {
            writeError = errno;
            return false;
        }
        offset += static_cast<int64_t>(size);
        return true;
    };
    if (!fill(append)) return writeError != 0 ? FailErrno(writeError) : Fail(kOperationAborted);
    const int code = out.Commit();
    return code == 0 ? 0 : FailWith(code);
}

}  // namespace

Failure WriteNewFile(const std::string& path, uint32_t mode, const std::function<bool(const AppendBytes&)>& fill) {
    return detail::Outcome([&] { return WriteNewFileSteps(path, mode, fill); });
}

}  // namespace stamina
