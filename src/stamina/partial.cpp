// Files that take their final name only once they are complete.
#include "internal.h"

#include <dirent.h>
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

// A partial file whose writer died (kill, crash, power cut) holds no lock: remove it.
// Every live writer holds a lock on its own, so a run going on at the same time keeps
// its file.
void RemoveStale(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix) != 0) continue;
        Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

}  // namespace

int PartialFile::Create(const std::string& path) {
    Discard();
    final_ = path;
    auto [folder, name] = SplitFolder(path);
    const std::string prefix = PartialPrefix(name);
    RemoveStale(folder, prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + prefix + RandomChars();
        // O_EXCL and O_NOFOLLOW: never through a link or into a file planted there.
        Fd fd(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd && errno == EEXIST) continue;
        if (!fd) return -errno;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) { /* a file system without locks: no clean-up then */ }
        struct stat st {};
        if (::fstat(fd.Get(), &st) != 0) {
            int err = errno;
            ::unlink(candidate.c_str());
            return -err;
        }
        fd_ = std::move(fd);
        path_ = std::move(candidate);
        device_ = st.st_dev;
        inode_ = st.st_ino;
        return 0;
    }
    return -EEXIST;
}

bool PartialFile::StillThere() const {
    struct stat st {};
    return !path_.empty() && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

int PartialFile::Commit(bool durable) {
    if (!StillThere()) {
        Discard();
        return kTargetChanged;
    }
    // A durable file's data reaches the disk before its name does, so a power cut
    // cannot leave an empty or half-written file under the final name.
    if ((durable && ::fdatasync(fd_.Get()) != 0) || fd_.Close() != 0) {
        int err = errno;
        Discard();
        return -err;
    }
    // rename replaces a link planted at the final name instead of writing through it.
    if (::rename(path_.c_str(), final_.c_str()) != 0) {
        int err = errno;
        Discard();
        return -err;
    }
    path_.clear();
    return 0;
}

void PartialFile::Discard() {
    if (StillThere()) ::unlink(path_.c_str());
    fd_.Reset();
    path_.clear();
}

}  // namespace stamina::detail
