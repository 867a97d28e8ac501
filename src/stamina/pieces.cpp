// Split pieces: each is a 512-byte header followed by its share of the original.
#include "internal.h"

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

constexpr char kMagic[8] = {'V', 'T', 'R', 'L', 'S', 'P', 'L', 'T'};
constexpr int16_t kVersion = 1;
constexpr int kMaxPieces = INT16_MAX;   // the header's piece fields are 16-bit

// Header field offsets.
enum : size_t {
    kOffVersion = 0, kOffPiece = 2, kOffMagic = 4, kOffDate = 12, kOffCount = 20,
    kOffName = 22, kNameSize = 234, kOffSize = 256, kOffDataOffset = 264,
    kOffDataLength = 272, kOffPieceSize = 280, kOffDataCrc = 288, kOffWholeCrc = 292,
    kOffHeaderCrc = 508,
};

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

struct PieceHeader {
    SplitHeader Record{};
    int64_t OriginalSize = 0, DataOffset = 0, DataLength = 0, PieceSize = 0;
    uint32_t DataCrc = 0, WholeCrc = 0;

    bool SameSet(const PieceHeader& o) const {
        return OriginalSize == o.OriginalSize && WholeCrc == o.WholeCrc &&
               PieceSize == o.PieceSize && Record.PieceCount == o.Record.PieceCount &&
               std::memcmp(Record.OriginalName, o.Record.OriginalName, kNameSize) == 0;
    }
};

int64_t PiecesFor(int64_t size, int64_t perPiece) {
    return size == 0 ? 1 : (size - 1) / perPiece + 1;
}

// The name cut to the field at a UTF-8 character boundary.
std::string HeaderName(const std::string& path) {
    std::string name = SplitFolder(path).second;
    if (name.size() <= kNameSize) return name;
    size_t cut = kNameSize;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

void Encode(const PieceHeader& h, unsigned char* raw) {
    std::memset(raw, 0, kPieceHeaderSize);
    Put<int16_t>(raw + kOffVersion, h.Record.Reserved0);
    Put<int16_t>(raw + kOffPiece, h.Record.PieceNumber);
    std::memcpy(raw + kOffMagic, h.Record.Reserved4, sizeof kMagic);
    uint64_t dateBits;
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
    Put<uint32_t>(raw + kOffHeaderCrc, Crc32(0, raw, kOffHeaderCrc));
}

// Accepts only a header whose magic, version and CRC hold and whose fields agree
// with each other, so that a forged header cannot point the join anywhere else.
bool Decode(const unsigned char* raw, PieceHeader& h) {
    if (std::memcmp(raw + kOffMagic, kMagic, sizeof kMagic) != 0) return false;
    if (Get<int16_t>(raw + kOffVersion) != kVersion) return false;
    if (Get<uint32_t>(raw + kOffHeaderCrc) != Crc32(0, raw, kOffHeaderCrc)) return false;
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
    // Bounds far beyond any real file keep the arithmetic below from overflowing.
    constexpr int64_t kLimit = int64_t{1} << 48;
    if (h.PieceSize <= kPieceHeaderSize || h.PieceSize > kLimit || h.OriginalSize < 0 || h.OriginalSize > kLimit)
        return false;
    int64_t per = h.PieceSize - kPieceHeaderSize;
    if (count < 1 || piece < 1 || piece > count || PiecesFor(h.OriginalSize, per) != count)
        return false;
    return h.DataOffset == (piece - 1) * per &&
           h.DataLength == std::min(per, h.OriginalSize - h.DataOffset);
}

// Reads and checks the header of an open piece.
bool ReadHeader(int fd, const struct stat& st, PieceHeader& h) {
    unsigned char raw[kPieceHeaderSize];
    return st.st_size >= kPieceHeaderSize && ReadAt(fd, raw, sizeof raw, 0) && Decode(raw, h);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int OpenErrorCode(int err) {
    // A missing folder on the way to a new file is the folder's fault, not the file's.
    return err == ENOENT ? ENOTDIR : err;
}

// Negative codes carry an errno value.
int FailWith(int code) { return code < 0 ? FailErrno(-code) : Fail(code); }

bool NeedsSync(const std::string& path) {
    // Removable and network targets are unplugged or unmounted right after a piece.
    char kind = DriveKindOf(path);
    return kind == '0' || kind == '1' || kind == '2' || kind == '4';
}

// Join state per target: which set is being rebuilt and how far it has come.
struct MergeSession {
    PieceHeader First;
    int Joined = 0;
    dev_t Device = 0;
    ino_t Inode = 0;
};
std::mutex sessionMutex;
std::map<std::string, MergeSession> sessions;

}  // namespace

std::string PieceExtension(int piece) {
    std::string digits = std::to_string(piece);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "." + digits;
}

int CountSplitPieces(int64_t pieceSize, const std::string& path) {
    ClearError();
    if (pieceSize <= kPieceHeaderSize) return Fail(kInvalidPieceSize);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return FailErrno(errno);
    if (S_ISDIR(st.st_mode)) return Fail(kIsAFolder);
    if (!S_ISREG(st.st_mode)) return Fail(kNotARegularFile);
    int64_t count = PiecesFor(st.st_size, pieceSize - kPieceHeaderSize);
    if (count > INT_MAX) return Fail(kTooManyPieces);
    return static_cast<int>(count);
}

int DxSplitHeader(const std::string& path, SplitHeader& out) {
    ClearError();
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    if (!fd) return -1;
    PieceHeader h;
    if (!ReadHeader(fd.Get(), st, h)) return Fail(kNotAPiece);
    out = h.Record;
    return 0;
}

int WriteSplitPiece(const ProgressCallback& callback, int64_t pieceSize, int piece,
                    const std::string& source, const std::string& targetBase) {
    ClearError();
    if (pieceSize <= kPieceHeaderSize) return Fail(kInvalidPieceSize);
    struct stat st {};
    Fd in = OpenForRead(source, st);
    if (!in) return -1;
    const int64_t size = st.st_size, per = pieceSize - kPieceHeaderSize;
    const int64_t count = PiecesFor(size, per);
    if (count > kMaxPieces) return Fail(kTooManyPieces);
    if (piece < 1 || piece > count) return Fail(kPieceOutOfRange);

    const std::string target = targetBase + PieceExtension(piece);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && SameFile(existing, st))
        return Fail(kPieceOverwritesSource);

    PieceHeader h;
    h.Record.Reserved0 = kVersion;
    h.Record.PieceNumber = static_cast<int16_t>(piece);
    std::memcpy(h.Record.Reserved4, kMagic, sizeof kMagic);
    h.Record.OriginalDate = ToOleDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    h.Record.PieceCount = static_cast<int16_t>(count);
    std::string name = HeaderName(source);
    std::memcpy(h.Record.OriginalName, name.data(), name.size());
    h.OriginalSize = size;
    h.DataOffset = (piece - 1) * per;
    h.DataLength = std::min(per, size - h.DataOffset);
    h.PieceSize = pieceSize;

    const FileIdentity id = IdentityOf(st);
    const bool haveWhole = CachedCrc(id, h.WholeCrc);

    Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out) return FailErrno(OpenErrorCode(errno));
    // An unfinished piece has no valid header yet; remove it rather than leave it.
    auto fail = [&](int code) {
        out.Reset();
        ::unlink(target.c_str());
        return FailWith(code);
    };

    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Without a cached value the whole file is read once here for its CRC-32; the
    // piece's own bytes count through their copy.
    Progress progress(callback, haveWhole ? h.DataLength : size);
    if (!progress.Report(0)) return fail(kOperationAborted);
    uint32_t before = 0, data = 0, after = 0;
    int64_t done = 0;
    const int64_t dataEnd = h.DataOffset + h.DataLength;
    int code = haveWhole ? 0 : RangeCrc(in.Get(), 0, h.DataOffset, progress, done, before);
    if (code == 0) code = CopyAndSum(in.Get(), h.DataOffset, h.DataLength, out.Get(), kPieceHeaderSize, progress, done, data);
    if (code == 0 && !haveWhole) code = RangeCrc(in.Get(), dataEnd, size, progress, done, after);
    if (code != 0) return fail(code);

    struct stat now {};
    if (::fstat(in.Get(), &now) != 0 || !(IdentityOf(now) == id)) return fail(kFileChanged);
    if (!haveWhole) {
        h.WholeCrc = CombineCrc(CombineCrc(before, data, h.DataLength), after, size - dataEnd);
        StoreCrc(id, h.WholeCrc);
    }
    h.DataCrc = data;

    unsigned char raw[kPieceHeaderSize];
    Encode(h, raw);
    if (!WriteAt(out.Get(), raw, sizeof raw, 0)) return fail(-errno);
    if (NeedsSync(target) && ::fdatasync(out.Get()) != 0) return fail(-errno);
    if (out.Close() != 0) {
        int err = errno;
        ::unlink(target.c_str());
        return FailErrno(err);
    }
    return 0;
}

int MergePiece(const ProgressCallback& callback, bool restoreDate, int piece,
               const std::string& target, const std::string& base) {
    ClearError();
    if (piece < 1 || piece > kMaxPieces) return Fail(kPieceOutOfRange);
    const std::string path = base + PieceExtension(piece);
    struct stat pst {};
    Fd in = OpenForRead(path, pst);
    if (!in) return -1;
    PieceHeader h;
    if (!ReadHeader(in.Get(), pst, h)) return Fail(kNotAPiece);
    if (h.Record.PieceNumber != piece) return Fail(kPieceOutOfOrder);
    if (pst.st_size != kPieceHeaderSize + h.DataLength)
        return Fail(pst.st_size < kPieceHeaderSize + h.DataLength ? kPieceTruncated : kPieceDamaged);

    MergeSession session;
    {
        std::lock_guard lock(sessionMutex);
        auto it = sessions.find(target);
        if (piece == 1) {
            session.First = h;
        } else {
            if (it == sessions.end()) return Fail(kPieceOutOfOrder);
            session = it->second;
            if (!session.First.SameSet(h)) return Fail(kPieceFromAnotherSet);
            if (piece > session.Joined + 1) return Fail(kPieceOutOfOrder);
        }
    }

    struct stat tst {};
    const bool targetExists = ::stat(target.c_str(), &tst) == 0;
    if (targetExists && piece == 1) {
        // Rebuilding over one of the set's own pieces would destroy it.
        for (int i = 1; i <= h.Record.PieceCount; ++i) {
            struct stat other {};
            if (::stat((base + PieceExtension(i)).c_str(), &other) == 0 && SameFile(other, tst))
                return Fail(kTargetIsPiece);
        }
    }

    Fd out;
    if (piece == 1) {
        out = Fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!out) return FailErrno(OpenErrorCode(errno));
        struct stat created {};
        if (::fstat(out.Get(), &created) != 0) return FailErrno(errno);
        session.Device = created.st_dev;
        session.Inode = created.st_ino;
    } else {
        if (!targetExists || tst.st_dev != session.Device || tst.st_ino != session.Inode ||
            tst.st_size < h.DataOffset)
            return Fail(kTargetChanged);
        out = Fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
        if (!out) return FailErrno(errno);
    }
    // Everything past this piece's offset goes, so a retried piece starts clean.
    if (::ftruncate(out.Get(), h.DataOffset) != 0) return FailErrno(errno);
    auto fail = [&](int code) {
        if (::ftruncate(out.Get(), h.DataOffset) != 0) { /* the error being reported matters more */ }
        return FailWith(code);
    };

    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Progress progress(callback, h.DataLength);
    if (!progress.Report(0)) return fail(kOperationAborted);
    uint32_t data = 0;
    int64_t done = 0;
    int code = CopyAndSum(in.Get(), kPieceHeaderSize, h.DataLength, out.Get(), h.DataOffset, progress, done, data);
    if (code != 0) return fail(code);
    if (data != h.DataCrc) return fail(kPieceDamaged);

    const bool last = piece == h.Record.PieceCount;
    int64_t seconds = 0, nanoseconds = 0;
    if (last && restoreDate && FromOleDate(h.Record.OriginalDate, seconds, nanoseconds)) {
        struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(seconds), static_cast<long>(nanoseconds)}};
        if (::futimens(out.Get(), times) != 0) return FailErrno(errno);
    }
    if (out.Close() != 0) return FailErrno(errno);

    std::lock_guard lock(sessionMutex);
    if (last) {
        sessions.erase(target);
    } else {
        session.Joined = piece;
        sessions[target] = session;
    }
    return 0;
}

}  // namespace stamina
