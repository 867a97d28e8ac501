#include "internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <thread>
#include <ctime>
#include <mutex>
#include <vector>

namespace stamina {
namespace detail {

void Fd::Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int Fd::Close() {
    int fd = std::exchange(fd_, -1);
    return fd >= 0 ? ::close(fd) : 0;
}

Fd OpenForRead(const std::string& path, struct stat& st) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        FailErrno(errno);
        return {};
    }
    if (::fstat(fd.Get(), &st) != 0) {
        FailErrno(errno);
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        Fail(kIsAFolder);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(kNotARegularFile);
        return {};
    }
    return fd;
}

bool ReadAt(int fd, void* buffer, size_t size, int64_t offset) {
    auto* p = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = 0;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteAt(int fd, const void* buffer, size_t size, int64_t offset) {
    const auto* p = static_cast<const unsigned char*>(buffer);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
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

bool WriteOrSkipZeros(int fd, const unsigned char* buffer, size_t size, int64_t offset) {
    if (AllZero(buffer, size)) return true;
    return WriteAt(fd, buffer, size, offset);
}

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

int CopyAndSum(int in, int64_t from, int64_t length, int out, int64_t to, Progress& progress,
               int64_t& done, uint32_t& crc) {
    // Until the copy reaches it, the region reads as zeros.
    if (::ftruncate(out, to + length) != 0) return -errno;
    const size_t step = progress.StepFor(kStreamBuffer);
    struct {
        std::mutex Mutex;
        std::condition_variable Changed;
        int64_t Copied = 0;
        int Error = 0;
        bool Stop = false;
    } shared;

    std::thread copier([&] {
        DataMap map(in);
        bool kernel = true;
        std::unique_ptr<unsigned char[]> buffer;
        for (int64_t pos = 0; pos < length;) {
            int64_t n = std::min<int64_t>(static_cast<int64_t>(step), length - pos), dataEnd = from + length;
            int error = 0;
            if (int64_t hole = map.HoleAt(from + pos, from + length, dataEnd)) {
                n = std::min(n, hole);
            } else if (n = std::min(n, dataEnd - from - pos); kernel) {
                loff_t inOffset = from + pos, outOffset = to + pos;
                ssize_t copied = ::copy_file_range(in, &inOffset, out, &outOffset, static_cast<size_t>(n), 0);
                if (copied > 0) {
                    n = copied;
                } else if (copied == 0) {
                    error = kFileChanged;
                } else if (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) {
                    kernel = false;   // across file systems: copy through a buffer instead
                    continue;
                } else if (errno != EINTR) {
                    error = -errno;
                } else {
                    continue;
                }
            } else {
                if (!buffer) buffer = std::make_unique<unsigned char[]>(step);
                if (!ReadAt(in, buffer.get(), static_cast<size_t>(n), from + pos))
                    error = errno == 0 ? kFileChanged : -errno;
                else if (!WriteOrSkipZeros(out, buffer.get(), static_cast<size_t>(n), to + pos))
                    error = -errno;
            }
            std::lock_guard lock(shared.Mutex);
            if (shared.Stop) return;
            if (error != 0) {
                shared.Error = error;
            } else {
                pos += n;
                shared.Copied = pos;
            }
            shared.Changed.notify_all();
            if (error != 0) return;
        }
    });

    auto buffer = std::make_unique<unsigned char[]>(step);
    int code = 0;
    for (int64_t summed = 0; summed < length && code == 0;) {
        int64_t ready;
        {
            std::unique_lock lock(shared.Mutex);
            shared.Changed.wait(lock, [&] { return shared.Copied > summed || shared.Error != 0; });
            if (shared.Copied <= summed) {
                code = shared.Error;
                break;
            }
            ready = shared.Copied;
        }
        while (summed < ready && code == 0) {
            size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(step), ready - summed));
            if (!ReadAt(out, buffer.get(), n, to + summed)) {
                code = errno == 0 ? kFileChanged : -errno;
                break;
            }
            crc = Crc32(crc, buffer.get(), n);
            summed += static_cast<int64_t>(n);
            done += static_cast<int64_t>(n);
            if (!progress.Report(done)) code = kOperationAborted;
        }
    }
    {
        std::lock_guard lock(shared.Mutex);
        shared.Stop = true;
    }
    copier.join();
    return code;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
    return libdeflate_crc32(crc, data, size);
}

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

bool IsReadOnlyForUser(uint32_t uid, uint32_t gid, uint32_t mode) {
    static const uid_t euid = ::geteuid();
    static const std::vector<gid_t> groups = [] {
        std::vector<gid_t> g(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
        int n = ::getgroups(static_cast<int>(g.size() - 1), g.data());
        g.resize(static_cast<size_t>(std::max(n, 0)));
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

namespace {

constexpr double kUnixEpochDays = 25569.0;   // 1970-01-01 as days since 1899-12-30

// Local-time offset of a moment, cached by quarter hour: walks ask for it per entry.
long LocalOffset(int64_t seconds) {
    thread_local int64_t cachedSlot = INT64_MIN;
    thread_local long cachedOffset = 0;
    int64_t slot = seconds >= 0 ? seconds / 900 : (seconds - 899) / 900;
    if (slot != cachedSlot) {
        time_t t = static_cast<time_t>(seconds);
        struct tm local {};
        static std::once_flag tzOnce;
        std::call_once(tzOnce, [] { ::tzset(); });
        cachedOffset = ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
        cachedSlot = slot;
    }
    return cachedOffset;
}

}  // namespace

double ToOleDate(int64_t seconds, int64_t nanoseconds) {
    double local = static_cast<double>(seconds + LocalOffset(seconds)) +
                   static_cast<double>(nanoseconds) * 1e-9;
    return local / 86400.0 + kUnixEpochDays;
}

bool FromOleDate(double date, int64_t& seconds, int64_t& nanoseconds) {
    // Dates from 1899-12-30 up to the end of year 9999.
    if (!std::isfinite(date) || date < 0 || date >= 2958466.0) return false;
    int64_t micros = std::llround((date - kUnixEpochDays) * 86400.0 * 1e6);
    int64_t local = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    int64_t fraction = micros - local * 1000000;
    int64_t guess = local - LocalOffset(local);
    seconds = local - LocalOffset(guess);
    nanoseconds = fraction * 1000;
    return true;
}

}  // namespace stamina
