// The utility library: split pieces and their headers, CRC-32, file encryption,
// directory walks, file and drive records, the mount table and text utilities.
// Plain C++; no Qt. Texts are UTF-8 byte strings, text positions are 1-based.
// A call that can fail returns why as a value: a Failure, or a Result with its number.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace stamina {

#pragma pack(push, 1)
struct SplitHeader {            // first 256 bytes of every piece
    int16_t Reserved0;          // format version
    int16_t PieceNumber;
    char Reserved4[8];          // magic
    double OriginalDate;        // days since 1899-12-30, local time
    int16_t PieceCount;
    char OriginalName[234];     // UTF-8, NUL-padded
};
#pragma pack(pop)
static_assert(sizeof(SplitHeader) == 256);

inline constexpr int kPieceHeaderSize = 512;
// The header's size fields hold a piece and a file of at most 2^48 bytes (256 TiB).
inline constexpr int64_t kHeaderSizeLimit = int64_t{1} << 48;

struct FileEntry {
    std::string Name, Second;   // name without folder; member name for archive entries
    int64_t Size = 0;
    uint32_t Attributes = 0;    // 1 read-only, 2 hidden, 4 system, 16 folder, 32 file
    uint32_t Mode = 0;          // permission bits, for AttributeText
    double Created = 0, Modified = 0, Accessed = 0;   // days since 1899-12-30, local
};

enum : uint32_t {
    kAttrReadOnly = 1, kAttrHidden = 2, kAttrSystem = 4, kAttrFolder = 16, kAttrFile = 32,
};

struct DriveRecord {
    int64_t TotalBytes = 0, FreeBytes = 0;
    std::string VolumeName, RootName, FileSystemName;
    uint32_t SerialNumber = 0, DriveType = 0, FileSystemFlags = 0, MaxNameLength = 0,
             SectorSize = 0, ClusterSize = 0, UsedPerMille = 0, FreePerMille = 0;
};

// File-system flag bits of DriveRecord::FileSystemFlags.
enum : uint32_t {
    kFsCaseSensitive = 1u << 0, kFsCasePreserved = 1u << 1, kFsUnicode = 1u << 2,
    kFsPersistentAcls = 1u << 3, kFsLongNames = 1u << 14,
};

struct Volume {                 // one mount of the mount table
    std::string Root;           // mount point ending in "/"
    std::string Device, FileSystemType;
    char Kind = '0';            // DriveKind '0'..'6'
    uint32_t Major = 0, Minor = 0;
    std::string FsRoot = "/";   // the folder of its file system the mount shows
};

using ProgressCallback = std::function<int(int percent)>;   // nonzero return aborts

// Error codes. Codes from kSystemErrorBase on carry an errno value.
enum ErrorCode : int {
    kOk = 0,
    kFileNotFound, kFolderNotFound, kIsAFolder, kNotARegularFile, kAccessDenied,
    kReadOnlyFileSystem, kDiskFull, kReadFailed, kWriteFailed, kInvalidPieceSize,
    kPieceOutOfRange, kTooManyPieces, kPieceOverwritesSource, kNotAPiece, kPieceTruncated,
    kPieceDamaged, kPieceFromAnotherSet, kPieceOutOfOrder, kTargetChanged, kTargetIsPiece,
    kRebuiltFileMismatch, kOperationAborted, kPasswordRequired, kWrongPassword,
    kEncryptedFileDamaged, kNotAZipArchive, kDriveNotReady, kSlackNotGuaranteed,
    kInvalidArgument, kFileChanged, kNotAFolder, kHardLinked, kNotWritable,
    kAlreadyEncrypted, kNotEncrypted, kNotARecoveryPiece, kNoRecoveryPieces, kNotRepairable, kOriginalNameUnknown,
    kNotAPieceSet, kPlainSetGap, kPlainPieceSize, kChecksumFileInvalid, kChecksumMismatch, kPieceSizeTooLarge, kTargetExists, kPieceNotListed, kTargetIsSetName,
    kTableFull = 65284,
    kSystemErrorBase = 100000,
};

std::string ErrorText(int code);

// Why a call failed, as the value it returns: the error code (kOk when it did not
// fail) and the file the failure concerns (the piece that was refused, the target
// that could not be written), when it names one.
struct Failure {
    int Code = kOk;
    std::string File{};
    bool Failed() const { return Code != kOk; }
    bool Cancelled() const { return Code == kOperationAborted; }
    friend bool operator==(const Failure& failure, ErrorCode code) { return failure.Code == code; }
    bool operator==(const Failure&) const = default;
};
// The failure's text, naming its file when it names one: "path: text".
std::string FailureText(const Failure& failure);

// What a call that yields a number returns: the number (-1 when the call failed)
// and why it failed.
template <typename T>
struct Result {
    T Value = -1;
    Failure Why{};
    bool Failed() const { return Why.Failed(); }
    bool operator==(const Result&) const = default;
};

// Pieces. A piece is a 512-byte header followed by its share of the original.
// A piece takes its name only when complete; with `replace` false a file that took
// the name meanwhile (another run writing the same names) is kept and the piece fails
// with kTargetExists.
Failure WriteSplitPiece(const ProgressCallback&, int64_t pieceSize, int piece,
                        const std::string& source, const std::string& targetBase, bool replace = true);
// After a split: pieces 1..count and recovery pieces 1..recovery of `targetBase` are
// still those this split of `source` wrote, not another run's that took their names;
// else kPieceFromAnotherSet naming the first piece that is not.
Failure CheckSplitWritten(const std::string& source, const std::string& targetBase, int64_t pieceSize, int count,
                          int recovery);
// Pieces 1 to n in order rebuild the target. The join goes into a new file beside
// the target (unnamed, or hidden and marked as partial), which replaces the target
// only after the last piece and the whole-file CRC-32 check passed; until then an
// existing target stays as it was.
// A failed piece can be joined again; AbandonMerge ends a join that will not go on.
Failure MergePiece(const ProgressCallback&, bool restoreDate, int piece,
                   const std::string& target, const std::string& base);
void AbandonMerge(const std::string& target);
// Why a join must not rebuild into `target` (kOk when it may): a folder (kIsAFolder),
// or another file that is not a regular one (a link, a FIFO, a device:
// kNotARegularFile), stays as it is whatever the replace setting says.
int JoinTargetRefusal(const std::string& target);
// Whether path is, or is a link to, one of the pieces 1 to count of base.
bool IsPieceOfSet(const std::string& path, const std::string& base, int count);
Result<int> CountSplitPieces(int64_t pieceSize, const std::string& path);
int  SplitPiecesForSize(int64_t pieceSize, int64_t size);            // the same for a file's size
Failure DxSplitHeader(const std::string& path, SplitHeader& out);
// The CRC-32 of the whole file the piece's set was split from, which a join checks
// the rebuilt file against.
Result<int64_t> SetCrc32(const std::string& path);
std::string PieceExtension(int piece);                             // ".001", ".012", ".1000"

Result<int64_t> DxFileCRC32(const std::string& path);
// Bytes summed so far and the file's size, heard after each block read; a nonzero
// return stops the sum, which then fails with kOperationAborted.
using CrcProgress = std::function<int(int64_t done, int64_t total)>;
Result<int64_t> DxFileCRC32(const std::string& path, const CrcProgress& progress);
// Encrypts a plain file or decrypts an encrypted one in place.
Failure CryptFile(const std::string& path, const std::string& password);
Failure CleanSlack(const std::string& path);

// Files and folders.
Failure DxFileInfo(const std::string& path, FileEntry& out);
// The number of entries read.
Result<int> DxReadDirectory(const std::string& pattern, std::vector<FileEntry>& out, int max);
Result<int> DxReadZipDir(const std::string& archive, std::vector<FileEntry>& out, int max);
bool FileExists(const std::string& path);                        // an existing non-folder
// The path with each component that does not exist as written replaced by the entry
// of its folder that matches it ignoring case; the path unchanged when none does.
std::string TrueCasePath(const std::string& path);
bool IsZipArchive(const std::string& path);
// The position found, 0 when not found.
Result<int64_t> FindTextInFile(const std::string& path, const std::string& text, int64_t start, bool ignoreCase);
Result<int> DxKillFiles(const std::string& pattern, int flag);  // count deleted
Failure DxKillDirectory(const std::string& folder);
Failure MakePath(const std::string& folder);
Failure CopyFileTo(const std::string& from, const std::string& to);
Failure TransferFile(const std::string& from, const std::string& to, int flag);
// Writes a new file at `path`, created with `mode` (before the umask), from `fill`,
// which appends the content through the function it is given (false when a write
// failed) and returns false to give up. The file takes the name only once it is
// complete and on disk, replacing a link found there instead of writing through it;
// until then, and on failure, the name keeps what it held.
using AppendBytes = std::function<bool(const void* data, size_t size)>;
Failure WriteNewFile(const std::string& path, uint32_t mode, const std::function<bool(const AppendBytes&)>& fill);

// Drives.
Failure DxDriveInfo(const std::string& root, DriveRecord& out);
int  DisketteCapacity(const std::string& path);                  // KB, 0 if none
std::vector<Volume> MountedVolumes();
// The mounts of a mount table text (/proc/self/mountinfo form), pseudo file systems
// left out; block devices are looked up under `sysfs` to tell removable ones.
std::vector<Volume> ParseMountTable(const std::string& text, const std::string& sysfs = "/sys");
// Keeps one mount per mount point (the last: it hides the ones below) and puts the
// drives a user stores files on first: "/", the home folder's drive, then removable,
// optical and network drives and real disks in mount order, each once. The others
// (memory file systems, images, bind mounts, overlays) follow for kind look-ups.
// Returns the number of storage drives.
size_t OrderDrives(std::vector<Volume>& volumes, const std::string& home);
char DriveKindOf(const std::string& path);                       // '0'..'6'

// Background walks. The walker thread fills the table and calls Notify with 1 every
// NotifyEvery entries and with -1 at the end; read the table only after that.
// What a walk's filter sees of an entry before the entry is kept.
struct WalkItem {
    std::string_view Name;      // without the folder
    bool Folder = false;
    int64_t Size = -1;          // -1 unless WalkOptions::KeepReadsSize
};
struct WalkOptions {
    int NotifyEvery = 500;      // entries looked at, kept or not
    std::function<void(int code)> Notify;
    bool Recurse = true;        // DxSearchVolume: also the folders below
    size_t MaxEntries = 0;      // 0 = no limit
    // Only the entries it accepts are kept; it runs on the walk's threads, before an
    // entry costs more than its name and type. None keeps every entry.
    std::function<bool(const WalkItem& item)> Keep;
    bool KeepReadsSize = false; // the files are looked up for their size first
};

class DirWalk {
public:
    ~DirWalk();                 // stops the walk and waits for the thread
    DirWalk(const DirWalk&) = delete;
    DirWalk& operator=(const DirWalk&) = delete;

    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    int ExitCode();             // waits for the end; the number of entries
    void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
    const std::vector<FileEntry>& Table() const { return entries_; }
    std::string PathOf(size_t index) const;

private:
    friend std::unique_ptr<DirWalk> DxDirTree(const std::string&, WalkOptions);
    friend std::unique_ptr<DirWalk> DxSearchVolume(const std::string&, WalkOptions);
    DirWalk() = default;
    // An empty name pattern keeps every entry, folders included.
    void Run(const std::string& root, const std::string& namePattern, const WalkOptions& options);

    std::vector<FileEntry> entries_;
    std::vector<uint32_t> parent_;      // index into folders_
    std::vector<std::string> folders_;  // full paths ending in "/"
    std::atomic<bool> cancel_{false}, finished_{false};
    std::thread thread_;
};

std::unique_ptr<DirWalk> DxDirTree(const std::string& root, WalkOptions options);
std::unique_ptr<DirWalk> DxSearchVolume(const std::string& pattern, WalkOptions options);
std::string DxPathFromTree(const DirWalk& tree, size_t index);   // 0-based index

// Text utilities. Positions are 1-based; 0 means not found.
std::string TrimSpaces(const std::string& text);
int  FindText(int start, const std::string& text, const std::string& part);
int  FindChar(int start, const std::string& text, int code);
int  FindCharReverse(int start, const std::string& text, int code);
std::string CutLeft(const std::string& text, int count);
std::string DeleteChars(const std::string& text, int start, int count);
std::string RemoveText(const std::string& text, const std::string& part);
std::string StripTrailingBackslash(const std::string& path);    // strips one "/"
std::string ReplaceChar(const std::string& text, int code, int replacement);
std::string AttributeText(uint32_t mode);                        // "rw-r--r--"
std::string FormatValue(uint32_t value, int style);             // 3 "XXXX-XXXX", 7 "0x..."
bool BitIsSet(int bit, uint32_t value);
void DxSortArray(std::vector<std::string>& items);               // case-insensitive
bool WildcardMatch(const std::string& pattern, const std::string& name);   // * ?, any case

// Dates as days since 1899-12-30 in local time.
double ToOleDate(int64_t seconds, int64_t nanoseconds);
bool FromOleDate(double date, int64_t& seconds, int64_t& nanoseconds);
bool IsRecordDate(double date);   // 1980-01-01 <= date < 2108-01-01, the years records carry

}  // namespace stamina
