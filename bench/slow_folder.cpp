// A slow folder: a FUSE mount that shows a folder as it is but lets writes through at a
// fixed rate, standing in for a USB stick or a network folder.
//
//   slow_folder BACKING MOUNTPOINT MB_PER_S
//
// Runs in the foreground until unmounted (fusermount3 -u MOUNTPOINT, or umount as root).
#define FUSE_USE_VERSION 35
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Mirrors a backing folder through libfuse's path-based callbacks, handing requests on to the
// matching system calls on the real path. main sets the two globals and fills the callback table
// before fuse_main starts serving, and nothing changes them afterwards. Open and Create leave a
// descriptor in fi->fh for Read, Write, Fsync and Release, while callbacks without a handle build
// a path with Real. Failures go back as negative errno values, as libfuse expects. Only Write
// passes through the shared throttle, so reads and metadata calls run at the backing folder's own
// speed.
std::string backing;
double bytesPerSecond = 20e6;

// Every write waits for its turn on one clock: the folder takes bytes at the rate.
class Throttle {
public:
    // Books the next stretch of the shared clock, then sleeps to its end. At 20e6 bytes a second,
    // two writes of 1,000,000 bytes arriving together on an idle clock end 50 ms and 100 ms later.
    void Take(size_t bytes) {
        std::chrono::steady_clock::time_point until;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto now = std::chrono::steady_clock::now();
            // Idle time earns no credit: with free_ left in the past, a burst after a pause would
            // pass unslowed until the clock caught up. This also covers the first call, when free_
            // is still the clock's epoch.
            if (free_ < now) free_ = now;
            free_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(static_cast<double>(bytes) / bytesPerSecond));
            until = free_;
        }
        // Sleeping after the lock is released lets other FUSE threads book their own turns
        // meanwhile.
        std::this_thread::sleep_until(until);
    }

private:
    std::mutex mutex_;
    // The moment by which the bytes booked so far have been let through; guarded by mutex_.
    std::chrono::steady_clock::time_point free_{};
};
Throttle throttle;

// FUSE paths start with a slash at the mount's root, so plain joining works: "/tmp/b" and "/a.bin"
// give "/tmp/b/a.bin".
std::string Real(const char* path) { return backing + path; }

// Must wrap the system call directly, since a call in between could overwrite errno. Values from
// zero up pass unchanged, which keeps the byte counts of Read and Write.
int Result(int value) { return value < 0 ? -errno : value; }

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (fi) return Result(::fstat(static_cast<int>(fi->fh), st));
    // lstat describes a symlink itself; stat would show it as its target.
    return Result(::lstat(Real(path).c_str(), st));
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    DIR* dir = ::opendir(Real(path).c_str());
    if (!dir) return -errno;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        // DTTOIF moves the directory entry's type into the mode's file type bits, so DT_DIR (4)
        // becomes 0040000.
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        // Offset 0 tells libfuse to collect the whole listing in one call, which is why the offset
        // parameter goes unused. A nonzero return means that no more entries are taken.
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
    }
    ::closedir(dir);
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    // With O_NOFOLLOW masked out, a symlink at the end of the path is followed instead of failing
    // with ELOOP.
    const int fd = ::open(Real(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::open(Real(path).c_str(), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    // pread takes its own offset, so parallel requests on one handle don't disturb a shared file
    // position.
    return Result(static_cast<int>(::pread(static_cast<int>(fi->fh), buffer, size, offset)));
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    // The wait comes before the write and is charged by the requested size, whatever pwrite then
    // returns.
    throttle.Take(size);
    return Result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buffer, size, offset)));
}

int Release(const char*, fuse_file_info* fi) { return Result(::close(static_cast<int>(fi->fh))); }
// Runs when a descriptor is closed, possibly several times per open. Write has already handed its
// bytes to the backing file, so nothing is held here; the descriptor stays open until Release.
int Flush(const char*, fuse_file_info*) { return 0; }
int Fsync(const char*, int dataOnly, fuse_file_info* fi) {
    const int fd = static_cast<int>(fi->fh);
    return Result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return Result(::ftruncate(static_cast<int>(fi->fh), size));
    return Result(::truncate(Real(path).c_str(), size));
}

int Unlink(const char* path) { return Result(::unlink(Real(path).c_str())); }
int MakeDir(const char* path, mode_t mode) { return Result(::mkdir(Real(path).c_str(), mode)); }
int RemoveDir(const char* path) { return Result(::rmdir(Real(path).c_str())); }
int Rename(const char* from, const char* to, unsigned int flags) {
    // renameat2 carries flags such as RENAME_NOREPLACE and RENAME_EXCHANGE, which plain rename
    // cannot.
    return Result(::renameat2(AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags));
}
int Link(const char* from, const char* to) { return Result(::link(Real(from).c_str(), Real(to).c_str())); }
// The target is stored as given, not mapped through Real, because it is the link's text.
int Symlink(const char* target, const char* path) { return Result(::symlink(target, Real(path).c_str())); }
int ReadLink(const char* path, char* buffer, size_t size) {
    // readlink adds no terminator and libfuse expects a C string, so one byte is kept back for it.
    const ssize_t n = ::readlink(Real(path).c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}
int Chmod(const char* path, mode_t mode, fuse_file_info*) { return Result(::chmod(Real(path).c_str(), mode)); }
int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    return Result(::lchown(Real(path).c_str(), uid, gid));
}
int Utimens(const char* path, const timespec times[2], fuse_file_info* fi) {
    if (fi) return Result(::futimens(static_cast<int>(fi->fh), times));
    return Result(::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}
int StatFs(const char* path, struct statvfs* st) { return Result(::statvfs(Real(path).c_str(), st)); }
int Access(const char* path, int mask) { return Result(::access(Real(path).c_str(), mask)); }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow_folder BACKING MOUNTPOINT MB_PER_S\n");
        return 2;
    }
    backing = argv[1];
    // Decimal megabytes: "20" gives 20,000,000 bytes a second.
    bytesPerSecond = std::atof(argv[3]) * 1e6;
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.create = Create;
    ops.read = Read;
    ops.write = Write;
    ops.release = Release;
    ops.flush = Flush;
    ops.fsync = Fsync;
    ops.truncate = Truncate;
    ops.unlink = Unlink;
    ops.mkdir = MakeDir;
    ops.rmdir = RemoveDir;
    ops.rename = Rename;
    ops.link = Link;
    ops.symlink = Symlink;
    ops.readlink = ReadLink;
    ops.chmod = Chmod;
    ops.chown = Chown;
    ops.utimens = Utimens;
    ops.statfs = StatFs;
    ops.access = Access;
    // Foreground; the kernel checks permissions as on the folder itself.
    char* fuseArgs[] = {argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-o"),
                        const_cast<char*>("default_permissions")};
    // Blocks until the unmount. The count must match the entries in fuseArgs.
    return fuse_main(5, fuseArgs, &ops, nullptr);
}
