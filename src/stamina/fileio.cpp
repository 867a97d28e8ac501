/*
 * Wraps the system calls for opening, reading, writing and describing files, so that callers deal
 * with complete transfers and library codes. Reads and writes take explicit offsets and leave the
 * descriptor's position unused, which lets several threads work on one open file. DataMap finds
 * holes, so that callers can handle long runs of zeros without reading them. The remaining helpers
 * split paths, shorten names and turn statx results into file entries.
 */
#include "internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace stamina {
namespace detail {

void Fd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Unlike Reset, hands back the result of close, which can carry a late write error. The member is
// set to -1 first, so a later Reset or Close does not close the number again.
int Fd::Close() {
    int fd = std::exchange(fd_, -1);
    return fd >= 0 ? ::close(fd) : 0;
}

// On failure returns an empty Fd and only sets code; the overload without code also records it for
// the thread. On success st comes from the open descriptor, so it describes the file that will be
// read even if the path is renamed meanwhile.
Fd OpenForRead(const std::string& path, struct stat& st, int& code) {
    // Non-blocking, so that a named pipe given as a file is refused instead of waited on.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd || ::fstat(fd.Get(), &st) != 0) {
        code = CodeFor(errno == 0 ? kReadFailed : -errno);
        return {};
    }
    if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
        code = S_ISDIR(st.st_mode) ? kIsAFolder : kNotARegularFile;
        return {};
    }
    code = kOk;
    return fd;
}

Fd OpenForRead(const std::string& path, struct stat& st) {
    int code = kOk;
    Fd fd = OpenForRead(path, st, code);
    if (!fd) Fail(code);
    return fd;
}

// A count below size means the end of the file was reached; -1 means an error, with errno set.
int64_t ReadUpTo(int fd, void* buffer, size_t size, int64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, p + got, size - got, offset + static_cast<int64_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
    int64_t got = ReadUpTo(fd, buffer, size, offset);
    // Zero marks a short read, so callers can tell a file that ended early from a system error.
    if (got >= 0 && static_cast<size_t>(got) != size) errno = 0;
    return got >= 0 && static_cast<size_t>(got) == size;
}

bool WriteAt(int fd, const void* buffer, size_t size, int64_t offset) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Without an errno of its own, a write of 0 bytes would be reported with a stale one.
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

namespace {
bool AllZero(const unsigned char* p, size_t size) {
    // Compare against the block shifted by one: zero only if every byte equals the first.
    return size == 0 || (p[0] == 0 && std::memcmp(p, p + 1, size - 1) == 0);
}
}  // namespace

// A skipped range must already read as zeros, and it does not make the file longer, so the caller
// has to see to the size when zeros come last.
bool WriteOrSkipZeros(int fd, const unsigned char* buffer, size_t size, int64_t offset) {
    if (AllZero(buffer, size)) return true;
    return WriteAt(fd, buffer, size, offset);
}

// Returns the length of the hole at pos, or 0 when data runs from pos to dataEnd. With data at
// 8192 to 12288 and to = 10000, pos 0 gives 8192; pos 8192 then gives 0 and a dataEnd of 10000,
// without a new system call.
int64_t DataMap::HoleAt(int64_t pos, int64_t to, int64_t& dataEnd) {
    if (pos < start_ || pos >= end_) {
        off_t data = ::lseek(fd_, pos, SEEK_DATA);
        if (data < 0) {
            // No data after pos (ENXIO), or no hole support: treat the rest alike.
            start_ = errno == ENXIO ? INT64_MAX : pos;
            end_ = INT64_MAX;
        } else {
            off_t hole = ::lseek(fd_, data, SEEK_HOLE);
            start_ = data;
            end_ = hole < 0 ? INT64_MAX : hole;
        }
    }
    dataEnd = std::min(end_, to);
    return pos < start_ ? std::min(start_, to) - pos : 0;
}

const unsigned char* ZeroBlock() {
    static const unsigned char zeros[kStreamBuffer] = {};
    return zeros;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    return libdeflate_crc32(crc, data, size);
}

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Steps back over UTF-8 continuation bytes: "é" takes two bytes, so "aé" cut at 2 gives "a".
std::string CutAtCharacter(const std::string& text, size_t size) {
    if (text.size() <= size) return text;
    size_t cut = size;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// Only the first class that matches counts, as in the system's own check: an owner without the
// write bit is refused even if others may write. The user and groups are read once per process.
bool IsReadOnlyForUser(uint32_t uid, uint32_t gid, uint32_t mode) {
    static const uid_t euid = ::geteuid();
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> g(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
        int n = ::getgroups(static_cast<int>(g.size() - 1), g.data());
        g.resize(static_cast<size_t>(std::max(n, 0)));
        // getgroups need not include the effective group, so it is added here.
        g.push_back(::getegid());
        return g;
    }();
    if (euid == 0) return false;
    if (uid == euid) return (mode & S_IWUSR) == 0;
    for (gid_t g : groups)
        if (g == gid) return (mode & S_IWGRP) == 0;
    return (mode & S_IWOTH) == 0;
}

int StatEntry(int dirFd, const std::string& path, bool follow, struct statx& st) {
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE |
                    STATX_ATIME | STATX_MTIME | STATX_BTIME | STATX_INO;
    int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return ::statx(dirFd, path.c_str(), flags, mask, &st);
}

// A link that was not followed is neither folder nor regular file, and so gets kAttrSystem.
void FillEntry(const struct statx& st, const std::string& name, FileEntry& out) {
    out.Name = name;
    out.Second.clear();
    out.Size = static_cast<int64_t>(st.stx_size);
    out.Mode = st.stx_mode & 07777;
    uint32_t attributes = 0;
    if (S_ISDIR(st.stx_mode)) attributes |= kAttrFolder;
    else if (S_ISREG(st.stx_mode)) attributes |= kAttrFile;
    else attributes |= kAttrSystem;
    if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
    if (IsReadOnlyForUser(st.stx_uid, st.stx_gid, st.stx_mode)) attributes |= kAttrReadOnly;
    out.Attributes = attributes;
    out.Modified = ToOleDate(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    out.Accessed = ToOleDate(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    // File systems without a birth time report the modification time as creation.
    out.Created = (st.stx_mask & STATX_BTIME)
                      ? ToOleDate(st.stx_btime.tv_sec, st.stx_btime.tv_nsec)
                      : out.Modified;
}

}  // namespace detail

}  // namespace stamina
