// Helpers shared by the library's source files; not part of the interface.
#pragma once

#include "piece_set_check.h"
#include "stamina.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stamina::detail {

// Record a failure for the public call that runs these steps and return -1.
int Fail(int code);
// Record a failure a public call returned, with its file, and return -1.
int Fail(const Failure& failure);
// The code the steps so far recorded.
int RecordedCode();
// Record the failure that errno describes and return -1.
int FailErrno(int err);
// Fail for a code that is negative for an errno value.
int FailWith(int code);
// The error code such a code stands for.
int CodeFor(int code);
// Record the file the failure concerns.
void SetErrorFile(const std::string& path);
void ClearError();
// The failure the steps of the call now ending recorded (kept: steps that call a
// public call and fail with it fail with its failure); one none recorded reads as
// kReadFailed.
Failure TakeFailure();

// A public call: its steps return a negative number when they failed, and the call
// returns why as a value, taken on the thread that ran them, before anything else can
// record another failure.
template <typename Steps>
Failure Outcome(Steps&& steps) {
    ClearError();
    return steps() < 0 ? TakeFailure() : Failure{};
}
template <typename Steps>
auto Valued(Steps&& steps) {
    ClearError();
    Result<decltype(steps())> result;
    result.Value = steps();
    if (result.Value < 0) result.Why = TakeFailure();
    return result;
}

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) { Reset(); fd_ = std::exchange(other.fd_, -1); }
        return *this;
    }
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset();
    // Close and report the close error (network file systems report write errors here).
    int Close();

private:
    int fd_ = -1;
};

// Opens a regular file for reading; on failure records why and returns an empty Fd.
Fd OpenForRead(const std::string& path, struct stat& st);
// The same, with why it failed in `code` (kOk when it opened).
Fd OpenForRead(const std::string& path, struct stat& st, int& code);

// Reads until size bytes or the end of the file; the count, or -1 with errno.
int64_t ReadUpTo(int fd, void* buffer, size_t size, int64_t offset);
// Full positional reads and writes; false with errno set on failure. A short read
// (end of file) is a failure with errno 0 for ReadAt.
bool ReadAt(int fd, void* buffer, size_t size, int64_t offset);
bool WriteAt(int fd, const void* buffer, size_t size, int64_t offset);

// Writes the block, or leaves a hole when it is all zero (the file must be truncated
// past this point so that a hole reads as zeros).
bool WriteOrSkipZeros(int fd, const unsigned char* buffer, size_t size, int64_t offset);

uint32_t Crc32(uint32_t crc, const void* data, size_t size);

// statx with the fields FillEntry needs; 0 or -1 with errno.
int StatEntry(int dirFd, const std::string& path, bool follow, struct statx& st);
// Fills times, size, mode and attributes; the name is the caller's.
void FillEntry(const struct statx& st, const std::string& name, FileEntry& out);

// The folder part (with its trailing "/") and the name part of a pattern or path.
std::pair<std::string, std::string> SplitFolder(const std::string& path);
// The text cut to at most `size` bytes at a UTF-8 character boundary.
std::string CutAtCharacter(const std::string& text, size_t size);

// Whether the process may not write to a file of this owner and mode.
bool IsReadOnlyForUser(uint32_t uid, uint32_t gid, uint32_t mode);

// A new file beside a final path that takes the final name only when Commit
// succeeds; until then the final path keeps whatever it held. Where the file system
// allows, the file has no name while it is written, so a writer killed half-way
// leaves nothing behind. Elsewhere it has a hidden name marked as unfinished
// (".name.vtrl-partial-XXXXXX"), locked while its writer lives, and the next Create
// for the same name removes the marked files whose writer died.
class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile() { Discard(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // 0, or the code to fail with (negative: an errno value). `mode` is the
    // permission the file is created with, before the umask.
    int Create(const std::string& finalPath, mode_t mode = 0666);
    int Get() const { return fd_.Get(); }
    // Whether the file is still the one to commit: no one removed or replaced it.
    bool StillThere() const;
    // Closes (flushed to disk first when `durable`) and renames over the final path (a
    // link there is replaced, not followed); with `replace` false, a file at the final
    // path stays and the commit fails with kTargetExists. 0, or the code to fail with;
    // the partial file is gone either way.
    int Commit(bool durable = true, bool replace = true);
    void Discard();

private:
    // Gives the unnamed file a hidden name, which rename needs. 0 or an errno value.
    int LinkUnnamed();
    // Renames the hidden name to the final one unless that exists. 0 or the code to fail with.
    int RenameNoReplace();

    Fd fd_, folder_;
    std::string name_, final_;   // name_ is empty while the file has no name
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// What a replacement takes over from the file it stands for, besides its bytes and
// permissions.
enum class Inherit { Times, Owner };

// Writes the file that replaces `target`: created for the owner only (it may hold
// plain text), filled by `fill` (0, or the code to fail with), given `like`'s
// permissions and what `inherit` names, flushed, and only then renamed over `target`,
// which keeps what it held until then. 0, or the code to fail with (negative: an
// errno value).
int ReplaceThroughPartial(const std::string& target, const struct stat& like, Inherit inherit,
                          const std::function<int(int out)>& fill);

}  // namespace stamina::detail

namespace stamina::detail {

// What identifies a file's content for the CRC cache: any write changes ctime.
struct FileIdentity {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, MtimeSec = 0, MtimeNsec = 0, CtimeSec = 0, CtimeNsec = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const struct stat& st);

// Whole-file CRC-32 values computed earlier in this process, so that a split can
// reuse the value the caller already asked for and every piece after the first
// does not read the whole file again.
bool CachedCrc(const FileIdentity& id, uint32_t& crc);
void StoreCrc(const FileIdentity& id, uint32_t crc);

// Buffer size of the streaming loops: large enough for few system calls, small
// enough that the CRC reads the block while it is still in the processor cache.
inline constexpr size_t kStreamBuffer = 256 * 1024;

// Reports whole percentages of a job to a ProgressCallback, once per change.
class Progress {
public:
    Progress(const ProgressCallback& callback, int64_t total)
        : callback_(callback), total_(total) {}
    // Hears every block in bytes rather than whole percentages.
    Progress(const CrcProgress& bytes, int64_t total) : bytes_(bytes), total_(total) {}
    // False when the callback asked to abort.
    bool Report(int64_t done);
    // Bytes per step so that the callback hears of every percent but not of every
    // small buffer.
    size_t StepFor(size_t buffer) const;

private:
    ProgressCallback callback_;
    CrcProgress bytes_;
    int64_t total_;
    int last_ = -1;
};

// The data regions of a file, so that the holes of a sparse file are not read.
class DataMap {
public:
    explicit DataMap(int fd) : fd_(fd) {}
    // Length of the hole at pos (up to `to`), or 0 when pos holds data; `dataEnd`
    // is then where that data region ends.
    int64_t HoleAt(int64_t pos, int64_t to, int64_t& dataEnd);

private:
    int fd_;
    int64_t start_ = -1, end_ = -1;
};

// A block of zeros to stand for the bytes of a hole.
const unsigned char* ZeroBlock();

// CRC-32 of [from, to) of a file. Two threads take turns at the blocks, so the reads
// stay in file order and each block is summed by the core that read it.
// Returns 0, or the code to fail with (negative: an errno value).
int RangeCrc(int fd, int64_t from, int64_t to, Progress& progress, int64_t& done, uint32_t& crc);
// The CRC-32 of a followed by b, from the CRC-32 of each and b's length.
uint32_t CombineCrc(uint32_t a, uint32_t b, int64_t lengthOfB);

// Copies [from, from + length) of `in` to `out` at `to` and sums the bytes copied;
// holes of a sparse file and blocks of zeros stay holes. Returns 0, or the code to
// fail with (negative: an errno value).
int CopyAndSum(int in, int64_t from, int64_t length, int out, int64_t to, Progress& progress,
               int64_t& done, uint32_t& crc);

}  // namespace stamina::detail

namespace stamina::detail {

// Little-endian fields of the headers on disk.
template <typename T>
void Put(unsigned char* p, T value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

template <typename T>
T Get(const unsigned char* p) {
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(p[i]) << (8 * i);
    return static_cast<T>(bits);
}

// The data pieces' header: its magic, version and the size of its name field.
inline constexpr char kPieceMagic[8] = {'V', 'T', 'R', 'L', 'S', 'P', 'L', 'T'};
inline constexpr int16_t kPieceVersion = 1;
inline constexpr size_t kPieceNameSize = 234;

// Why a split into pieces of `pieceSize` cannot be written (kOk when it can): too small
// for its header, or larger than a header can hold.
inline int PieceSizeRefusal(int64_t pieceSize, int64_t fileSize) {
    if (pieceSize <= kPieceHeaderSize) return kInvalidPieceSize;
    return pieceSize > kHeaderSizeLimit || fileSize > kHeaderSizeLimit ? kPieceSizeTooLarge : kOk;
}

inline int64_t PiecesFor(int64_t size, int64_t perPiece) { return size == 0 ? 1 : (size - 1) / perPiece + 1; }

void EncodePieceHeader(const PieceInfo& h, unsigned char* raw);
// Accepts only a header whose magic, version, CRC and fields agree.
bool DecodePieceHeader(const unsigned char* raw, PieceInfo& h);
// Reads and checks the header of an open piece.
bool ReadPieceHeaderAt(int fd, const struct stat& st, PieceInfo& h);
// Whether two data headers belong to one set.
bool SameSet(const PieceInfo& a, const PieceInfo& b);
bool SameFile(const struct stat& a, const struct stat& b);
// Whether a file written at path must reach the disk before it has its name.
bool NeedsSync(const std::string& path);
// Gives an open file the modification date a header holds (none outside the years
// records carry); 0 or a negative errno value.
int SetModifiedDate(int fd, double date);
// Whether a rebuilt file must reach the disk before it takes the target's name.
bool DurableTarget(const std::string& target);
// Whether a failure code is one of writing (the target's) rather than of reading.
bool IsWriteFailure(int code);
// The number of a name ending in ".000" .. ".999", or in ".1000" and on (without
// leading zeros, as the archivers number on past 999), after at least one character;
// else -1.
int PlainPieceNumber(const std::string& name);

}  // namespace stamina::detail
