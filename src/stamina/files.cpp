// File and folder operations: information, listings, copies, moves and deletes.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace stamina {
namespace {

using namespace detail;

// unique_ptr calls this only for a non-null pointer, so a failed opendir or fdopendir never
// reaches closedir.
struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// The sizes are compared first because the three-iterator std::equal would otherwise read past the
// end of a shorter b.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Walks the path one part at a time and lists a folder only when a part does not exist as spelled.
// With "/data/x.txt" on disk, "/Data/X.TXT" resolves through "/", then "/data/", then
// "/data/x.txt". A path that is empty, exists already or has an unmatched part comes back
// unchanged.
std::string TrueCasePath(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t pos = 0;
    while (pos < path.size()) {
        size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        if (part.empty()) continue;
        std::string candidate = resolved + part;
        if (::lstat(candidate.c_str(), &st) != 0) {
            DirPtr dir(::opendir(resolved.empty() ? "." : resolved.c_str()));
            std::vector<std::string> matches;
            while (dir) {
                dirent* e = ::readdir(dir.get());
                if (!e) break;
                if (EqualsIgnoreCase(e->d_name, part)) matches.emplace_back(e->d_name);
            }
            if (matches.empty()) return path;
            // Several names may differ only in case and readdir has no fixed order, so sorting
            // makes the pick repeatable: "README" wins over "readme".
            std::sort(matches.begin(), matches.end());
            candidate = resolved + matches.front();
        }
        // The slash is added only while text remains, so a corrected "Dir/" ends as "dir".
        resolved = candidate + (pos < path.size() ? "/" : "");
    }
    return resolved;
}

namespace {

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Lists the non-folder entries of a pattern's folder whose names match it.
int ListMatching(const std::string& pattern, std::vector<FileEntry>& out) {
    auto [folder, namePattern] = SplitFolder(pattern);
    Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A missing folder is reported as ENOTDIR, which keeps it apart from a missing file;
    // PartialFile::Create does the same.
    if (!dirFd) return FailErrno(errno == ENOENT ? ENOTDIR : errno);
    // The DIR takes over the descriptor it is given, so it gets a duplicate and dirFd stays open
    // for the StatEntry calls below.
    DirPtr dir(::fdopendir(::dup(dirFd.Get())));
    if (!dir) return FailErrno(errno);
    while (dirent* e = ::readdir(dir.get())) {
        if (IsDotOrDotDot(e->d_name) || !WildcardMatch(namePattern, e->d_name)) continue;
        struct statx st {};
        // The first try follows links, so a link to a file is listed with its target's data and a
        // link to a folder is dropped below. The second try keeps a dangling link, described by
        // itself.
        if (StatEntry(dirFd.Get(), e->d_name, true, st) != 0 &&
            StatEntry(dirFd.Get(), e->d_name, false, st) != 0)
            continue;   // vanished while listing
        if (S_ISDIR(st.stx_mode)) continue;
        FileEntry entry;
        FillEntry(st, e->d_name, entry);
        out.push_back(std::move(entry));
    }
    std::sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.Name < b.Name; });
    return 0;
}

// Deletes the contents of an open folder; never follows links or leaves its mount.
bool KillContents(int dirFd, dev_t device) {
    DirPtr dir(::fdopendir(::dup(dirFd)));
    if (!dir) return false;
    bool ok = true;
    while (dirent* e = ::readdir(dir.get())) {
        if (IsDotOrDotDot(e->d_name)) continue;
        struct stat st {};
        // An entry that cannot be examined is not counted as a failure here; if it still exists,
        // removing the parent folder fails as not empty.
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Another device number means something is mounted here. It is left alone and its
            // siblings are still deleted, but the result is false.
            if (st.st_dev != device) { ok = false; errno = EBUSY; continue; }
            // O_NOFOLLOW makes the open fail if the name was swapped for a link after the fstatat
            // above.
            Fd sub(::openat(dirFd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub || !KillContents(sub.Get(), device) || ::unlinkat(dirFd, e->d_name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(dirFd, e->d_name, 0) != 0) {
            ok = false;
        }
    }
    return ok;
}

// Copies the open file into a new file beside `to` that takes that name once complete.
int CopyOpenFile(int in, const struct stat& st, const std::string& to) {
    const int code = ReplaceThroughPartial(to, st, Inherit::Times, [in, &st](int out) {
        // A short read leaves errno 0: the source shrank.
        auto failed = [] { return errno != 0 ? -errno : kReadFailed; };
        // This offset is the only record of progress. Both files start at 0 and copy_file_range
        // advances it, so if the loop switches to the buffer part way, reading and writing
        // continue at the right place.
        off_t inOffset = 0;
        bool useRange = true;
        std::vector<unsigned char> buffer;
        // The bound is the size taken when the source was opened: bytes appended later are not
        // copied.
        while (inOffset < st.st_size) {
            if (useRange) {
                ssize_t n = ::copy_file_range(in, &inOffset, out, nullptr,
                                              static_cast<size_t>(st.st_size - inOffset), 0);
                if (n > 0) continue;
                if (n == 0) return static_cast<int>(kReadFailed);   // the source shrank
                if (errno == EINTR) continue;
                // These errors mean that this kernel or pair of files does not support the range
                // copy, so the buffer takes over; other errors end the copy.
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failed();
                useRange = false;
                buffer.resize(kStreamBuffer);
            }
            // The last block is cut to what remains: 600 KiB goes as 256, 256 and 88 KiB.
            size_t want = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(buffer.size()), st.st_size - inOffset));
            if (!ReadAt(in, buffer.data(), want, inOffset)) return failed();
            if (!WriteAt(out, buffer.data(), want, inOffset)) return failed();
            inOffset += static_cast<off_t>(want);
        }
        return 0;
    });
    return code == 0 ? 0 : FailWith(code);
}

}  // namespace

// Follows links, so a dangling link counts as missing, as does a path stat cannot reach. Devices
// and other non-folders count as files.
bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

int DxFileInfoSteps(const std::string& path, FileEntry& out) {
    std::string resolved = TrueCasePath(path);
    struct statx st {};
    if (StatEntry(AT_FDCWD, resolved, true, st) != 0) return FailErrno(errno);
    std::string name = SplitFolder(resolved).second;
    if (name.empty()) name = resolved;   // a folder given with its trailing "/"
    FillEntry(st, name, out);
    return 0;
}

}  // namespace

// Outcome clears the earlier failure, runs the steps and turns a negative result into the failure
// they recorded. The other public calls here use it or Valued in the same way.
Failure DxFileInfo(const std::string& path, FileEntry& out) {
    return detail::Outcome([&] { return DxFileInfoSteps(path, out); });
}

namespace {

// A negative max means no limit. The cut comes after sorting, so five matches with max 3 give the
// first three by name and return 3.
int DxReadDirectorySteps(const std::string& pattern, std::vector<FileEntry>& out, int max) {
    out.clear();
    if (ListMatching(pattern, out) != 0) return -1;
    if (max >= 0 && out.size() > static_cast<size_t>(max)) out.resize(static_cast<size_t>(max));
    return static_cast<int>(out.size());
}

}  // namespace

Result<int> DxReadDirectory(const std::string& pattern, std::vector<FileEntry>& out, int max) {
    return detail::Valued([&] { return DxReadDirectorySteps(pattern, out, max); });
}

namespace {

// The matches are collected before the first unlink, so the folder is not changed while it is
// being read.
int DxKillFilesSteps(const std::string& pattern, int flag) {
    std::vector<FileEntry> matches;
    if (ListMatching(pattern, matches) != 0) return -1;
    std::string folder = SplitFolder(pattern).first;
    int deleted = 0, failure = 0;
    for (const FileEntry& e : matches) {
        // Without the flag, files the user cannot write are left alone.
        if (flag == 0 && (e.Attributes & kAttrReadOnly)) continue;
        if (::unlink((folder + e.Name).c_str()) == 0) ++deleted;
        else if (errno != ENOENT) failure = errno;
    }
    // One failure does not stop the loop. The last errno is then returned in place of the count,
    // even if other files were deleted. A file already gone is neither counted nor a failure.
    return failure ? FailErrno(failure) : deleted;
}

}  // namespace

Result<int> DxKillFiles(const std::string& pattern, int flag) {
    return detail::Valued([&] { return DxKillFilesSteps(pattern, flag); });
}

namespace {

// A folder that does not exist counts as success. Trailing slashes are stripped first because
// lstat on "link/" would look at the folder behind the link; without the slash the link itself is
// seen and refused.
int DxKillDirectorySteps(const std::string& folder) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path == "/") return Fail(kInvalidArgument);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : FailErrno(errno);
    if (!S_ISDIR(st.st_mode)) return Fail(kNotAFolder);
    Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) return FailErrno(errno);
    // The folder's own device number goes down through the whole recursion, so each level is held
    // to the mount where the deletion began.
    if (!KillContents(dir.Get(), st.st_dev)) return FailErrno(errno);
    dir.Reset();
    return ::rmdir(path.c_str()) == 0 ? 0 : FailErrno(errno);
}

}  // namespace

Failure DxKillDirectory(const std::string& folder) {
    return detail::Outcome([&] { return DxKillDirectorySteps(folder); });
}

namespace {

int MakePathSteps(const std::string& folder) {
    if (folder.empty()) return Fail(kInvalidArgument);
    // The search starts at 1 to skip a leading slash: "/a/b" creates "/a", then "/a/b".
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        // EEXIST also covers a plain file with that name, which is why the finished path is
        // checked with stat below.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return FailErrno(errno);
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return FailErrno(errno);
    return S_ISDIR(st.st_mode) ? 0 : Fail(kNotAFolder);
}

}  // namespace

Failure MakePath(const std::string& folder) {
    return detail::Outcome([&] { return MakePathSteps(folder); });
}

namespace {

int CopyFileToSteps(const std::string& from, const std::string& to) {
    struct stat st {};
    Fd in = OpenForRead(from, st);
    if (!in) return -1;
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return Fail(kIsAFolder);
        // Equal device and inode mean both paths reach the same file, through a link or another
        // spelling, so there is nothing to copy.
        if (target.st_dev == st.st_dev && target.st_ino == st.st_ino) return 0;
    }
    return CopyOpenFile(in.Get(), st, to);
}

}  // namespace

Failure CopyFileTo(const std::string& from, const std::string& to) {
    return detail::Outcome([&] { return CopyFileToSteps(from, to); });
}

namespace {

// A nonzero flag copies and keeps the source; zero moves it.
int TransferFileSteps(const std::string& from, const std::string& to, int flag) {
    if (flag != 0) return CopyFileToSteps(from, to);
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0) return FailErrno(errno);
    if (S_ISDIR(st.st_mode)) return Fail(kIsAFolder);
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    // Only a move between file systems falls back to copying. The source is unlinked after the
    // copy has its final name, so a failed copy leaves it in place.
    if (errno != EXDEV) return FailErrno(errno);
    if (CopyFileToSteps(from, to) != 0) return -1;
    return ::unlink(from.c_str()) == 0 ? 0 : FailErrno(errno);
}

}  // namespace

Failure TransferFile(const std::string& from, const std::string& to, int flag) {
    return detail::Outcome([&] { return TransferFileSteps(from, to, flag); });
}

namespace {

int CleanSlackSteps(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no reader; the type check below
    // then refuses what is not a regular file.
    Fd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return FailErrno(errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return FailErrno(errno);
    if (!S_ISREG(st.st_mode)) return Fail(kNotARegularFile);
    struct statfs fs {};
    if (::fstatfs(fd.Get(), &fs) != 0) return FailErrno(errno);
    // Copy-on-write file systems write the zeros elsewhere; the old bytes stay.
    constexpr long kZfsMagic = 0x2fc12fc1, kBcachefsMagic = 0xca451a4e;
    if (fs.f_type == BTRFS_SUPER_MAGIC || fs.f_type == kZfsMagic || fs.f_type == kBcachefsMagic)
        return Fail(kSlackNotGuaranteed);
    const int64_t block = st.st_blksize > 0 ? st.st_blksize : 4096;
    // The bytes from the file's end to its block's end: size 10000 with block 4096 leaves 1808 in
    // the last block, so pad is 2288. The outer remainder turns a full block into 0 when the size
    // is an exact multiple.
    const int64_t pad = (block - st.st_size % block) % block;
    if (pad == 0) return 0;
    std::vector<unsigned char> zeros(static_cast<size_t>(pad), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The zeros must be flushed before the truncation below, or they could be dropped from memory
    // without reaching the disk.
    bool ok = WriteAt(fd.Get(), zeros.data(), zeros.size(), st.st_size) && ::fsync(fd.Get()) == 0;
    // Saved now because the clean-up calls can overwrite errno; later errors replace it only if
    // all went well so far.
    int err = errno;
    // Whatever happened, the file gets its length and dates back.
    if (::ftruncate(fd.Get(), st.st_size) != 0 && ok) { ok = false; err = errno; }
    if (ok && ::fsync(fd.Get()) != 0) { ok = false; err = errno; }
    ::futimens(fd.Get(), times);
    return ok ? 0 : FailErrno(err);
}

}  // namespace

Failure CleanSlack(const std::string& path) {
    return detail::Outcome([&] { return CleanSlackSteps(path); });
}

}  // namespace stamina
