// Split pieces: each is a 512-byte header followed by its share of the original.
#include "drive_kinds.h"
#include "internal.h"
#include "piece_set_check.h"
#include "recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace stamina {
namespace {

using namespace detail;

constexpr auto& kMagic = kPieceMagic;
constexpr int16_t kVersion = kPieceVersion;
constexpr int kMaxPieces = INT16_MAX;   // the header's piece fields are 16-bit
constexpr size_t kNameSize = kPieceNameSize;

// Header field offsets.
enum : size_t {
    // The last four bytes of the 512 hold the CRC, which covers the 508 before it. The fields end
    // at 296, and the gap from there to 508 stays zero but is covered too.
    kOffVersion = 0, kOffPiece = 2, kOffMagic = 4, kOffDate = 12, kOffCount = 20,
    kOffName = 22, kOffSize = 256, kOffDataOffset = 264,
    kOffDataLength = 272, kOffPieceSize = 280, kOffDataCrc = 288, kOffWholeCrc = 292,
    kOffHeaderCrc = 508,
};

using PieceHeader = PieceInfo;

// The name cut to the field at a UTF-8 character boundary.
std::string HeaderName(const std::string& path) { return CutAtCharacter(SplitFolder(path).second, kNameSize); }

}  // namespace

namespace detail {

// Compares what all pieces of one split have in common. Piece number, data range and data CRC
// differ from piece to piece and are left out. The name is compared over its whole field, so the
// bytes after a short name must be zero on both sides.
bool SameSet(const PieceHeader& a, const PieceHeader& b) {
    return a.OriginalSize == b.OriginalSize && a.WholeCrc == b.WholeCrc && a.PieceSize == b.PieceSize &&
           a.Record.PieceCount == b.Record.PieceCount &&
           std::memcmp(a.Record.OriginalName, b.Record.OriginalName, kNameSize) == 0;
}

// `raw` must have room for kPieceHeaderSize bytes. They are cleared first so that the unused ones
// have a fixed value under the header CRC.
void EncodePieceHeader(const PieceHeader& h, unsigned char* raw) {
    std::memset(raw, 0, kPieceHeaderSize);
    Put<int16_t>(raw + kOffVersion, h.Record.Reserved0);
    Put<int16_t>(raw + kOffPiece, h.Record.PieceNumber);
    std::memcpy(raw + kOffMagic, h.Record.Reserved4, sizeof kMagic);
    uint64_t dateBits;
    // The date travels as its bit pattern, so it reads back as exactly the same double;
    // CheckSplitWritten compares it with ==.
    std::memcpy(&dateBits, &h.Record.OriginalDate, sizeof dateBits);
    Put<uint64_t>(raw + kOffDate, dateBits);
    Put<int16_t>(raw + kOffCount, h.Record.PieceCount);
    std::memcpy(raw + kOffName, h.Record.OriginalName, kNameSize);
    Put<int64_t>(raw + kOffSize, h.OriginalSize);
    Put<int64_t>(raw + kOffDataOffset, h.DataOffset);
    Put<int64_t>(raw + kOffDataLength, h.DataLength);
    Put<int64_t>(raw + kOffPieceSize, h.PieceSize);
    Put<uint32_t>(raw + kOffDataCrc, h.DataCrc);
    Put<uint32_t>(raw + kOffWholeCrc, h.WholeCrc);
    // Must stay the last write: it sums every byte before its own field, and a field stored later
    // would make DecodePieceHeader refuse the header.
    Put<uint32_t>(raw + kOffHeaderCrc, Crc32(0, raw, kOffHeaderCrc));
}

// Accepts only a header whose magic, version and CRC hold and whose fields agree
// with each other, so that a forged header cannot point the join anywhere else.
bool DecodePieceHeader(const unsigned char* raw, PieceHeader& h) {
    if (std::memcmp(raw + kOffMagic, kMagic, sizeof kMagic) != 0) return false;
    if (Get<int16_t>(raw + kOffVersion) != kVersion) return false;
    if (Get<uint32_t>(raw + kOffHeaderCrc) != Crc32(0, raw, kOffHeaderCrc)) return false;
    // Until here `h` is untouched. From here on the fields are stored before they are checked
    // against each other, so a false return can leave rejected values in `h`.
    h.Record.Reserved0 = Get<int16_t>(raw + kOffVersion);
    h.Record.PieceNumber = Get<int16_t>(raw + kOffPiece);
    std::memcpy(h.Record.Reserved4, raw + kOffMagic, sizeof kMagic);
    uint64_t dateBits = Get<uint64_t>(raw + kOffDate);
    std::memcpy(&h.Record.OriginalDate, &dateBits, sizeof dateBits);
    h.Record.PieceCount = Get<int16_t>(raw + kOffCount);
    std::memcpy(h.Record.OriginalName, raw + kOffName, kNameSize);
    h.OriginalSize = Get<int64_t>(raw + kOffSize);
    h.DataOffset = Get<int64_t>(raw + kOffDataOffset);
    h.DataLength = Get<int64_t>(raw + kOffDataLength);
    h.PieceSize = Get<int64_t>(raw + kOffPieceSize);
    h.DataCrc = Get<uint32_t>(raw + kOffDataCrc);
    h.WholeCrc = Get<uint32_t>(raw + kOffWholeCrc);

    int piece = h.Record.PieceNumber, count = h.Record.PieceCount;
    constexpr int64_t kLimit = kHeaderSizeLimit;
    // A piece size above the header's keeps `per` at 1 or more, which the piece count and the
    // offsets below depend on.
    if (h.PieceSize <= kPieceHeaderSize || h.PieceSize > kLimit || h.OriginalSize < 0 || h.OriginalSize > kLimit)
        return false;
    int64_t per = h.PieceSize - kPieceHeaderSize;
    if (count < 1 || piece < 1 || piece > count || PiecesFor(h.OriginalSize, per) != count)
        return false;
    // The data range must be the one the piece number implies. With 2500 original bytes and a
    // piece size of 1512, `per` is 1000, so piece 3 must have offset 2000 and length 500.
    return h.DataOffset == (piece - 1) * per &&
           h.DataLength == std::min(per, h.OriginalSize - h.DataOffset);
}

// Sets no error of its own: a file too short, a failed read and an invalid header all come back as
// false, and the callers turn that into kNotAPiece.
bool ReadPieceHeaderAt(int fd, const struct stat& st, PieceHeader& h) {
    unsigned char raw[kPieceHeaderSize];
    return st.st_size >= kPieceHeaderSize && ReadAt(fd, raw, sizeof raw, 0) && DecodePieceHeader(raw, h);
}

// Device and inode identify the file itself, so two paths or hard links to one file count as the
// same.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file carried away right after it is written must be on the disk before it has its name.
bool NeedsSync(const std::string& path) { return TakesRemovableFlow(DriveKindOf(path)); }

// A date that cannot be converted is no failure: the file keeps the time it has and 0 is returned.
// Otherwise the access time becomes now, the modification time the given date, and an error comes
// back as a negative errno.
int SetModifiedDate(int fd, double date) {
    int64_t seconds = 0, nanoseconds = 0;
    if (!FromOleDate(date, seconds, nanoseconds)) return 0;
    struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
    return ::futimens(fd, times) == 0 ? 0 : -errno;
}

bool DurableTarget(const std::string& target) {
    // The rebuilt file reaches the disk before it replaces a file (a power cut must not
    // cost the old copy too) or goes to a drive that is carried away; a new file on a
    // fixed disk is left to the system's own writing, as any copy is.
    struct stat existing {};
    // lstat looks at the name itself, so even a link that points nowhere counts as something to be
    // replaced.
    return ::lstat(target.c_str(), &existing) == 0 || NeedsSync(target);
}

// Failures of writing belong to the target; the others to the piece being read.
bool IsWriteFailure(int code) {
    // Codes are negative errno values. Any other code, such as -EIO, leaves the piece as the file
    // named in the error.
    return code == -ENOSPC || code == -EDQUOT || code == -EFBIG || code == -EROFS;
}

}  // namespace detail

namespace {

// Join state per target: which set is being rebuilt, how far it has come, and the
// partial file it goes into.
struct MergeSession {
    // Piece 1's header, which every later piece must match through SameSet.
    PieceHeader First;
    // The piece joined last. Joining an earlier piece again sets it back, and the pieces after it
    // must then be joined again.
    int Joined = 0;
    PartialFile Out;
};
// Guards the map only, not the sessions in it; a join works on its session without holding the
// lock.
std::mutex sessionMutex;
std::map<std::string, std::shared_ptr<MergeSession>> sessions;

// Hands out a shared pointer, so a session that AbandonMerge takes out of the map stays alive
// while a join still holds it.
std::shared_ptr<MergeSession> SessionFor(const std::string& target) {
    std::lock_guard lock(sessionMutex);
    auto it = sessions.find(target);
    return it == sessions.end() ? nullptr : it->second;
}

}  // namespace

// Pads to three digits and lets longer numbers grow: 7 gives ".007", 1000 gives ".1000".
std::string PieceExtension(int piece) {
    std::string digits = std::to_string(piece);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "." + digits;
}

namespace {

int CountSplitPiecesSteps(int64_t pieceSize, const std::string& path) {
    // Checked against a size of 0 first, so an unusable piece size is reported before any trouble
    // with the file. SplitPiecesForSize checks again with the real size.
    if (int refusal = PieceSizeRefusal(pieceSize, 0); refusal != kOk) return Fail(refusal);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return FailErrno(errno);
    if (S_ISDIR(st.st_mode)) return Fail(kIsAFolder);
    if (!S_ISREG(st.st_mode)) return Fail(kNotARegularFile);
    return SplitPiecesForSize(pieceSize, st.st_size);
}

}  // namespace

// A target that lstat cannot find is accepted, and creating the file is left to show whether it
// works. Since lstat does not follow links, a symbolic link is refused even when it leads to a
// regular file.
int JoinTargetRefusal(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return kOk;
    return S_ISDIR(st.st_mode) ? kIsAFolder : kNotARegularFile;
}

Result<int> CountSplitPieces(int64_t pieceSize, const std::string& path) {
    return detail::Valued([&] { return CountSplitPiecesSteps(pieceSize, path); });
}

int SplitPiecesForSize(int64_t pieceSize, int64_t size) {
    ClearError();
    if (int refusal = PieceSizeRefusal(pieceSize, size); refusal != kOk) return Fail(refusal);
    // Each piece gives up kPieceHeaderSize bytes to its header, so only the rest of the piece size
    // carries data.
    int64_t count = PiecesFor(size, pieceSize - kPieceHeaderSize);
    // Limited here only by the return type. A count above kMaxPieces can be returned, though
    // WriteSplitPiece refuses to write such a set.
    if (count > INT_MAX) return Fail(kTooManyPieces);
    return static_cast<int>(count);
}

namespace {

int ReadPieceHeader(const std::string& path, PieceHeader& h) {
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    // The failed open is passed on as -1 without a Fail of its own, unlike the header check below.
    if (!fd) return -1;
    if (!ReadPieceHeaderAt(fd.Get(), st, h)) return Fail(kNotAPiece);
    return 0;
}

}  // namespace

Failure DxSplitHeader(const std::string& path, SplitHeader& out) {
    return detail::Outcome([&] {
        // Decoded into a local, so `out` changes only when the whole header has been accepted.
        PieceHeader h;
        if (ReadPieceHeader(path, h) != 0) return -1;
        out = h.Record;
        return 0;
    });
}

Result<int64_t> SetCrc32(const std::string& path) {
    return detail::Valued([&] {
        PieceHeader h;
        // The CRC is widened to 64 bits so that all its values stay distinct from the -1 of a
        // failure.
        return ReadPieceHeader(path, h) == 0 ? int64_t{h.WholeCrc} : -1;
    });
}

namespace {

// Works out what the headers of a split of `source` must say and compares each written piece with
// that. Only headers are read; the data of the pieces is CheckPieceData's work. Every failure past
// the stat of the source, even an unreadable piece, is reported as kPieceFromAnotherSet with the
// file's name.
int CheckSplitWrittenSteps(const std::string& source, const std::string& targetBase, int64_t pieceSize, int count,
                           int recovery) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return FailErrno(errno);
    const std::string name = HeaderName(source);
    // Zero-filled to the full field, as WriteSplitPiece leaves it, so that the memcmp below can
    // cover all kNameSize bytes.
    char field[kNameSize] = {};
    std::memcpy(field, name.data(), name.size());
    // Made by the same conversion WriteSplitPiece uses, so an unchanged source gives an identical
    // double. A source whose modification time has changed since then no longer matches.
    const double date = ToOleDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    const auto notOurs = [](const std::string& path) {
        SetErrorFile(path);
        return Fail(kPieceFromAnotherSet);
    };
    PieceHeader first;
    for (int piece = 1; piece <= count; ++piece) {
        const std::string path = targetBase + PieceExtension(piece);
        PieceHeader h;
        if (ReadPieceHeader(path, h) != 0) return notOurs(path);
        // Piece 1 is compared with itself by SameSet and passes that part. The later pieces need
        // it for the whole-file CRC, which is not worked out from the source here.
        if (piece == 1) first = h;
        const bool ours = h.Record.PieceNumber == piece && h.Record.PieceCount == count && h.PieceSize == pieceSize &&
                          h.OriginalSize == st.st_size && h.Record.OriginalDate == date &&
                          std::memcmp(h.Record.OriginalName, field, kNameSize) == 0 && SameSet(first, h);
        if (!ours) return notOurs(path);
    }
    // Each recovery file must carry its own number, the expected total and the set of piece 1.
    // With `recovery` at 0 nothing is looked for.
    for (int number = 1; number <= recovery; ++number) {
        const std::string path = targetBase + RecoveryExtension(number);
        RecoveryInfo info;
        if (ReadRecoveryInfo(path, info).Failed() || info.Number != number || info.RecoveryPieces != recovery ||
            !SameRecoverySet(info, first))
            return notOurs(path);
    }
    return 0;
}

}  // namespace

Failure CheckSplitWritten(const std::string& source, const std::string& targetBase, int64_t pieceSize, int count,
                          int recovery) {
    return detail::Outcome([&] { return CheckSplitWrittenSteps(source, targetBase, pieceSize, count, recovery); });
}

// Decodes straight into `out`, so after a failure its contents must not be used.
Failure ReadPieceInfo(const std::string& path, PieceInfo& out) {
    return detail::Outcome([&] { return ReadPieceHeader(path, out); });
}

namespace {

int CheckPieceDataSteps(const CrcProgress& progress, const std::string& path, const PieceInfo& first, int number) {
    struct stat st {};
    Fd in = OpenForRead(path, st);
    if (!in) return -1;
    PieceHeader h;
    if (!ReadPieceHeaderAt(in.Get(), st, h)) return Fail(kNotAPiece);
    // The set is tested before the number, so a foreign piece is reported as foreign even when its
    // number is wrong too. All these tests come before the data is read, which is the slow part.
    if (!SameSet(first, h)) return Fail(kPieceFromAnotherSet);
    if (h.Record.PieceNumber != number) return Fail(kPieceOutOfOrder);
    // The size must match exactly. With 1000 data bytes the file must have 1512: at 1500 it is
    // truncated, at 1600 damaged.
    if (st.st_size != kPieceHeaderSize + h.DataLength)
        return Fail(st.st_size < kPieceHeaderSize + h.DataLength ? kPieceTruncated : kPieceDamaged);
    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Progress bytes(progress, h.DataLength);
    int64_t done = 0;
    uint32_t data = 0;
    // RangeCrc takes a start and an end offset, not a length, so the header size is added to both.
    const int code = RangeCrc(in.Get(), kPieceHeaderSize, kPieceHeaderSize + h.DataLength, bytes, done, data);
    if (code != 0) return FailWith(code);
    return data == h.DataCrc ? 0 : Fail(kPieceDamaged);
}

}  // namespace

Failure CheckPieceData(const CrcProgress& progress, const std::string& path, const PieceInfo& first, int number) {
    return detail::Outcome([&] { return CheckPieceDataSteps(progress, path, first, number); });
}

namespace {

int WriteSplitPieceSteps(const ProgressCallback& callback, int64_t pieceSize, int piece,
                         const std::string& source, const std::string& targetBase, bool replace) {
    if (int refusal = PieceSizeRefusal(pieceSize, 0); refusal != kOk) return Fail(refusal);
    struct stat st {};
    Fd in = OpenForRead(source, st);
    if (!in) return -1;
    // The first check ran without the file's size; this one repeats it with the real size before
    // `per` is used as a divisor for the pieces.
    if (int refusal = PieceSizeRefusal(pieceSize, st.st_size); refusal != kOk) return Fail(refusal);
    const int64_t size = st.st_size, per = pieceSize - kPieceHeaderSize;
    const int64_t count = PiecesFor(size, per);
    // Number and count are cast to 16 bits below, and a larger count would not fit the header.
    if (count > kMaxPieces) return Fail(kTooManyPieces);
    if (piece < 1 || piece > count) return Fail(kPieceOutOfRange);

    const std::string target = targetBase + PieceExtension(piece);
    struct stat existing {};
    // stat follows links, so a piece name that is a link to the source, or a hard link of it, is
    // caught as well. Writing there could cost the very file being split.
    if (::stat(target.c_str(), &existing) == 0 && SameFile(existing, st))
        return Fail(kPieceOverwritesSource);

    PieceHeader h;
    h.Record.Reserved0 = kVersion;
    h.Record.PieceNumber = static_cast<int16_t>(piece);
    std::memcpy(h.Record.Reserved4, kMagic, sizeof kMagic);
    h.Record.OriginalDate = ToOleDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    h.Record.PieceCount = static_cast<int16_t>(count);
    std::string name = HeaderName(source);
    // Copies no terminator. The rest of the field is already zero because Record is
    // value-initialized, and HeaderName keeps the name within the field.
    std::memcpy(h.Record.OriginalName, name.data(), name.size());
    h.OriginalSize = size;
    h.DataOffset = (piece - 1) * per;
    h.DataLength = std::min(per, size - h.DataOffset);
    h.PieceSize = pieceSize;

    const FileIdentity id = IdentityOf(st);
    // On a hit WholeCrc is filled from the cache, and only this piece's own bytes have to be read.
    const bool haveWhole = CachedCrc(id, h.WholeCrc);

    // The piece is written under a partial name and renamed into place when it is
    // complete: a link planted at the piece's name is replaced, never followed.
    PartialFile out;
    if (int code = out.Create(target); code != 0) return FailWith(code);

    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Without a cached value the whole file is read once here for its CRC-32; the
    // piece's own bytes count through their copy.
    Progress progress(callback, haveWhole ? h.DataLength : size);
    if (!progress.Report(0)) return Fail(kOperationAborted);
    uint32_t before = 0, data = 0, after = 0;
    int64_t done = 0;
    const int64_t dataEnd = h.DataOffset + h.DataLength;
    // Reads the source in three parts that join without a gap. For piece 2 of 2500 bytes with 1000
    // per piece, `before` covers 0 to 999, the copy 1000 to 1999 and `after` 2000 to 2499.
    int code = haveWhole ? 0 : RangeCrc(in.Get(), 0, h.DataOffset, progress, done, before);
    // The data goes in behind a gap of kPieceHeaderSize bytes, because the header needs CRCs that
    // are known only after the copy.
    if (code == 0) code = CopyAndSum(in.Get(), h.DataOffset, h.DataLength, out.Get(), kPieceHeaderSize, progress, done, data);
    if (code == 0 && !haveWhole) code = RangeCrc(in.Get(), dataEnd, size, progress, done, after);
    if (code != 0) return FailWith(code);

    struct stat now {};
    // The identity taken at the open must still hold after the last read. This has to precede
    // StoreCrc, or a CRC mixed from old and new contents would be cached for later pieces.
    if (::fstat(in.Get(), &now) != 0 || !(IdentityOf(now) == id)) return Fail(kFileChanged);
    if (!haveWhole) {
        // Combining two CRCs needs the length of the second part: first the piece's data is
        // appended to `before`, then the remainder of the file.
        h.WholeCrc = CombineCrc(CombineCrc(before, data, h.DataLength), after, size - dataEnd);
        StoreCrc(id, h.WholeCrc);
    }
    h.DataCrc = data;

    unsigned char raw[kPieceHeaderSize];
    EncodePieceHeader(h, raw);
    // Fills the gap left at the start; both CRCs are set by now, so the encoded header is final.
    if (!WriteAt(out.Get(), raw, sizeof raw, 0)) return FailErrno(errno);
    // A piece checks itself (header and data CRC): one torn by a power cut is refused
    // by the join, so only pieces that are carried away are flushed first.
    code = out.Commit(NeedsSync(target), replace);
    return code == 0 ? 0 : FailWith(code);
}

}  // namespace

Failure WriteSplitPiece(const ProgressCallback& callback, int64_t pieceSize, int piece,
                        const std::string& source, const std::string& targetBase, bool replace) {
    return detail::Outcome([&] { return WriteSplitPieceSteps(callback, pieceSize, piece, source, targetBase, replace); });
}

namespace {

// One piece into the target's partial file; `subject` ends as the file a failure
// concerns.
int JoinPiece(const ProgressCallback& callback, bool restoreDate, int piece, const std::string& target,
              const std::string& base, std::string& subject) {
    // Piece 1 opens a session for the target, the following pieces extend its partial file in
    // order, and the last one checks the result and puts it in place. Calls for one target are
    // tied together only by the target string, so it must be spelled the same each time.
    const std::string path = base + PieceExtension(piece);
    subject = path;
    struct stat pst {};
    Fd in = OpenForRead(path, pst);
    if (!in) return -1;
    PieceHeader h;
    if (!ReadPieceHeaderAt(in.Get(), pst, h)) return Fail(kNotAPiece);
    // The number inside the header counts, not the extension: a piece renamed to another number is
    // refused here.
    if (h.Record.PieceNumber != piece) return Fail(kPieceOutOfOrder);
    if (pst.st_size != kPieceHeaderSize + h.DataLength)
        return Fail(pst.st_size < kPieceHeaderSize + h.DataLength ? kPieceTruncated : kPieceDamaged);

    std::shared_ptr<MergeSession> session = SessionFor(target);
    if (piece == 1) {
        subject = target;
        // Rebuilding over one of the set's own pieces would destroy it.
        if (IsPieceOfSet(target, base, h.Record.PieceCount)) return Fail(kTargetIsPiece);
        if (int refusal = JoinTargetRefusal(target); refusal != kOk) return Fail(refusal);
        // Comes after the refusals, so a refused call leaves an earlier unfinished join as it was.
        // From here piece 1 starts the target over.
        AbandonMerge(target);
        session = std::make_shared<MergeSession>();
        session->First = h;
        if (int code = session->Out.Create(target); code != 0) return FailWith(code);
        // Taken after AbandonMerge, which locks the same mutex, and released at the end of this
        // branch. The session enters the map only once its partial file exists.
        std::lock_guard lock(sessionMutex);
        sessions[target] = session;
    } else {
        // There is no session when piece 1 has not been joined, or when the join has already ended
        // or been abandoned.
        if (!session) return Fail(kPieceOutOfOrder);
        if (!SameSet(session->First, h)) return Fail(kPieceFromAnotherSet);
        // The next piece or a repeat of an earlier one is accepted. With Joined at 2, pieces 2 and
        // 3 may come, but 4 would leave a gap.
        if (piece > session->Joined + 1) return Fail(kPieceOutOfOrder);
        subject = target;
        struct stat tst {};
        // The partial file must still be in place and reach at least to this piece's offset;
        // writing past a shorter end would leave a hole that reads as zeros.
        if (!session->Out.StillThere() || ::fstat(session->Out.Get(), &tst) != 0 || tst.st_size < h.DataOffset)
            return Fail(kTargetChanged);
    }

    const int out = session->Out.Get();
    // Everything past this piece's offset goes, so a retried piece starts clean. A file
    // with nothing past it is left alone: a file cut to nothing is written out in full
    // when it is closed (ext4), which would hold the caller up at the end of the join.
    struct stat now {};
    if (::fstat(out, &now) != 0) return FailErrno(errno);
    if (now.st_size > h.DataOffset && ::ftruncate(out, h.DataOffset) != 0) return FailErrno(errno);
    subject = path;
    // Cuts the partial file back to where this piece began and keeps the session, so the same
    // piece can be tried again without redoing the ones before it.
    auto fail = [&](int code) {
        if (::ftruncate(out, h.DataOffset) != 0) { /* the error being reported matters more */ }
        if (IsWriteFailure(code)) subject = target;
        return FailWith(code);
    };

    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // For 2500 bytes with 1000 per piece, the last piece counts 500 copied and 2500 read back,
    // 3000 in all for the progress.
    const bool last = piece == h.Record.PieceCount;
    // The last piece also reads the whole rebuilt file back for its CRC-32.
    Progress progress(callback, h.DataLength + (last ? h.OriginalSize : 0));
    if (!progress.Report(0)) return fail(kOperationAborted);
    uint32_t data = 0;
    int64_t done = 0;
    int code = CopyAndSum(in.Get(), kPieceHeaderSize, h.DataLength, out, h.DataOffset, progress, done, data);
    if (code != 0) return fail(code);
    // Tested before Joined moves on, so a damaged piece does not count as joined and can be
    // replaced and retried.
    if (data != h.DataCrc) return fail(kPieceDamaged);
    if (!last) {
        session->Joined = piece;
        return 0;
    }

    // The remaining steps concern the rebuilt file, so failures now name the target instead of the
    // piece.
    subject = target;
    uint32_t whole = 0;
    code = RangeCrc(out, 0, h.OriginalSize, progress, done, whole);
    if (code != 0) return fail(code);
    // Each piece has passed its own CRC by now; this one covers the assembled file, including
    // earlier parts that may have changed on disk since they were joined.
    if (whole != h.WholeCrc) return fail(kRebuiltFileMismatch);
    // Set after the last write, which would otherwise move the date again, and before the commit,
    // while the descriptor is still in use.
    if (restoreDate && (code = SetModifiedDate(out, h.Record.OriginalDate)) != 0) return fail(code);
    code = session->Out.Commit(DurableTarget(target));
    // The session ends whether or not the commit worked, so after a failed commit the join has to
    // begin again with piece 1.
    AbandonMerge(target);
    return code == 0 ? 0 : FailWith(code);
}

}  // namespace

// Compares files rather than names, so a target that reaches a piece through another path or a
// link is recognized. A path that does not exist cannot be a piece, and missing pieces are passed
// over.
bool IsPieceOfSet(const std::string& path, const std::string& base, int count) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    for (int i = 1; i <= count; ++i) {
        struct stat piece {};
        if (::stat((base + PieceExtension(i)).c_str(), &piece) == 0 && SameFile(piece, target)) return true;
    }
    return false;
}

void AbandonMerge(const std::string& target) {
    std::shared_ptr<MergeSession> session;
    {
        std::lock_guard lock(sessionMutex);
        auto it = sessions.find(target);
        if (it == sessions.end()) return;
        // The session is taken out under the lock but its file is discarded after the lock is
        // released, so slow disk work does not hold up joins of other targets. Without a session
        // the call does nothing.
        session = std::move(it->second);
        sessions.erase(it);
    }
    session->Out.Discard();
}

namespace {

int MergePieceSteps(const ProgressCallback& callback, bool restoreDate, int piece,
                    const std::string& target, const std::string& base) {
    // The upper limit is the largest number a header can hold. A number refused here names no file
    // in the error, because no piece has been looked at yet.
    if (piece < 1 || piece > kMaxPieces) return Fail(kPieceOutOfRange);
    std::string subject;
    const int result = JoinPiece(callback, restoreDate, piece, target, base, subject);
    // JoinPiece moves `subject` between piece and target as it goes, so at a failure it holds the
    // file concerned at that step.
    if (result != 0) SetErrorFile(subject);
    return result;
}

}  // namespace

Failure MergePiece(const ProgressCallback& callback, bool restoreDate, int piece,
                   const std::string& target, const std::string& base) {
    return detail::Outcome([&] { return MergePieceSteps(callback, restoreDate, piece, target, base); });
}

}  // namespace stamina
