// Plain piece sets: finding the pieces, reading them once for every checksum their
// side files carry, and joining them.
#include "plain_set.h"

#include "internal.h"
#include "read_ahead.h"
#include "recovery_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace stamina {
namespace {

using namespace detail;

// Large reads for few system calls; the reader thread keeps the next ones coming.
constexpr size_t kPlainBlock = 1 << 20;
constexpr size_t kKinds = 4;

int FailFor(const std::string& path, int code) {
    SetErrorFile(path);
    return FailWith(code);
}

// Whether an open file begins with a split header or a recovery header.
bool HasOwnHeader(int fd, const struct stat& st) {
    PieceInfo piece;
    RecoveryInfo recovery;
    return ReadPieceHeaderAt(fd, st, piece) || ReadRecoveryHeaderAt(fd, st, recovery) == 0;
}

// Whether `path` is, or is a link to, one of the set's pieces.
bool IsPieceOf(const std::string& path, const PlainSet& set) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return false;
    for (const std::string& piece : set.Pieces) {
        struct stat st {};
        if (::stat(piece.c_str(), &st) == 0 && SameFile(st, target)) return true;
    }
    return false;
}

const EVP_MD* DigestOf(SumKind kind) {
    switch (kind) {
    case SumKind::Md5: return EVP_md5();
    case SumKind::Sha1: return EVP_sha1();
    case SumKind::Sha256: return EVP_sha256();
    case SumKind::Crc32: break;
    }
    return nullptr;
}

std::string Hex(const unsigned char* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string CrcHex(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// The digests one stretch of bytes needs (the whole file or a piece), by kind. The
// CRC-32 needs none: every piece's CRC-32 is worked out anyway.
class Digests {
public:
    using Ctx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

    explicit Digests(const std::array<bool, kKinds>& needed) {
        for (size_t k = 0; k < kKinds; ++k) {
            const EVP_MD* md = needed[k] ? DigestOf(static_cast<SumKind>(k)) : nullptr;
            if (!md) continue;
            contexts_[k] = Ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
            if (!contexts_[k] || EVP_DigestInit_ex(contexts_[k].get(), md, nullptr) != 1) failed_ = true;
        }
    }
    void Add(const unsigned char* data, size_t size) {
        for (Ctx& ctx : contexts_)
            if (ctx && EVP_DigestUpdate(ctx.get(), data, size) != 1) failed_ = true;
    }
    // The digests in lower-case hexadecimal, by kind; false when the library failed.
    bool Finish(std::array<std::string, kKinds>& found) {
        for (size_t k = 0; k < kKinds; ++k) {
            if (!contexts_[k]) continue;
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            if (EVP_DigestFinal_ex(contexts_[k].get(), digest, &size) != 1) failed_ = true;
            else found[k] = Hex(digest, size);
        }
        return !failed_;
    }

private:
    std::array<Ctx, kKinds> contexts_ = {Ctx(nullptr, &EVP_MD_CTX_free), Ctx(nullptr, &EVP_MD_CTX_free),
                                         Ctx(nullptr, &EVP_MD_CTX_free), Ctx(nullptr, &EVP_MD_CTX_free)};
    bool failed_ = false;
};

// Takes each block at its offset in the whole file: 0, or the code to fail with.
using BlockSink = std::function<int(const unsigned char* data, size_t size, int64_t offset)>;

// Reads every piece once, in order, summing what the side files' lines need. A
// failure to read names the piece; a failure of `sink` names `target`.
int ReadPieces(Progress& progress, int64_t& done, const PlainSet& set, const std::vector<SideFile>& sides,
               const BlockSink& sink, const std::string& target, PlainCheck& check) {
    const size_t count = set.Pieces.size();
    if (count == 0 || set.Sizes.size() != count) return Fail(kNotAPieceSet);
    std::array<bool, kKinds> whole{};
    std::vector<std::array<bool, kKinds>> perPiece(count);
    for (const SideFile& side : sides)
        for (const SumLine& line : side.Lines) {
            if (line.Piece == 0) whole[static_cast<size_t>(side.Kind)] = true;
            else if (line.Piece <= static_cast<int>(count))
                perPiece[static_cast<size_t>(line.Piece - 1)][static_cast<size_t>(side.Kind)] = true;
        }
    std::array<std::string, kKinds> wholeFound;
    std::vector<std::array<std::string, kKinds>> pieceFound(count);
    Digests wholeDigests(whole);
    uint32_t crc = 0;
    int64_t offset = 0;
    if (!progress.Report(done)) return Fail(kOperationAborted);
    for (size_t i = 0; i < count; ++i) {
        const std::string& path = set.Pieces[i];
        const int64_t size = set.Sizes[i];
        struct stat st {};
        Fd in = OpenForRead(path, st);
        if (!in) return FailFor(path, RecordedCode());
        if (st.st_size != size) return FailFor(path, kFileChanged);
        ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        Digests pieceDigests(perPiece[i]);
        uint32_t pieceCrc = 0;
        try {
            ReadAhead reader(in.Get(), 0, size, kPlainBlock);
            for (;;) {
                const ReadAhead::Block block = reader.Next();
                if (block.Error != 0) return FailFor(path, block.Error);
                if (block.Size == 0) break;
                pieceCrc = Crc32(pieceCrc, block.Data, block.Size);
                wholeDigests.Add(block.Data, block.Size);
                pieceDigests.Add(block.Data, block.Size);
                if (sink) {
                    if (int code = sink(block.Data, block.Size, offset); code != 0) return FailFor(target, code);
                }
                offset += static_cast<int64_t>(block.Size);
                done += static_cast<int64_t>(block.Size);
                if (!progress.Report(done)) return Fail(kOperationAborted);
            }
        } catch (const std::system_error&) {
            return FailFor(path, -EAGAIN);   // no reader thread could be started
        }
        // A piece that grew while it was read is not the piece that was found.
        struct stat after {};
        if (::fstat(in.Get(), &after) != 0 || after.st_size != size) return FailFor(path, kFileChanged);
        if (!pieceDigests.Finish(pieceFound[i])) return FailFor(path, kReadFailed);
        pieceFound[i][static_cast<size_t>(SumKind::Crc32)] = CrcHex(pieceCrc);
        crc = CombineCrc(crc, pieceCrc, size);
    }
    if (!wholeDigests.Finish(wholeFound)) return Fail(kReadFailed);
    wholeFound[static_cast<size_t>(SumKind::Crc32)] = CrcHex(crc);

    check.Crc = crc;
    for (const SideFile& side : sides)
        for (const SumLine& line : side.Lines) {
            SumCheck sum;
            sum.SideFile = side.Path;
            sum.Line = line;
            const size_t kind = static_cast<size_t>(side.Kind);
            if (line.Piece == 0) {
                sum.Found = wholeFound[kind];
                sum.FoundSize = set.Size;
            } else if (line.Piece <= static_cast<int>(count)) {
                sum.Found = pieceFound[static_cast<size_t>(line.Piece - 1)][kind];
                sum.FoundSize = set.Sizes[static_cast<size_t>(line.Piece - 1)];
            }
            check.Checks.push_back(std::move(sum));
        }
    const auto about = [&check](int piece) {
        return std::any_of(check.Checks.begin(), check.Checks.end(),
                           [piece](const SumCheck& sum) { return sum.Line.Piece == piece; });
    };
    if (check.Checked() && !about(0))
        for (int piece = 1; piece <= static_cast<int>(count); ++piece)
            if (!about(piece)) check.Uncovered.push_back(piece);
    return 0;
}

}  // namespace

int detail::PlainPieceNumber(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return -1;
    const size_t digits = name.size() - dot - 1;
    if (digits < 3 || digits > 5 || (digits > 3 && name[dot + 1] == '0')) return -1;
    int number = 0;
    for (size_t i = dot + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        number = number * 10 + (name[i] - '0');
    }
    // Four digits and more only go on past ".999".
    return digits > 3 && number < 1000 ? -1 : number;
}

bool IsPlainPiece(const std::string& path) {
    const int number = PlainPieceNumber(SplitFolder(path).second);
    if (number < 0) return false;
    // Four digits and more ("photos.2024") go on a set that reached ".999".
    if (number > 999 && !FileExists(path.substr(0, path.rfind('.')) + ".999")) return false;
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    return fd && !HasOwnHeader(fd.Get(), st);
}

bool IsPlainSetStart(const std::string& path) {
    const size_t n = path.size();
    return n >= 4 && path.compare(n - 4, 4, ".001") == 0 && IsPlainPiece(path) &&
           IsPlainPiece(path.substr(0, n - 4) + ".002");
}

namespace {

int FindPlainSetSteps(const std::string& path, PlainSet& set) {
    set = PlainSet();
    PlainSet found;
    const auto [folder, name] = SplitFolder(path);
    const int number = PlainPieceNumber(name);
    if (number < 0) return FailFor(path, kNotAPieceSet);
    const std::string baseName = name.substr(0, name.rfind('.'));
    const std::string base = path.substr(0, path.size() - (name.size() - baseName.size()));

    // One look at the folder rather than a look-up for every possible number.
    std::vector<bool> present(kMaxPlainPieces + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return FailFor(path, errno == ENOENT ? -ENOTDIR : -errno);
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() <= baseName.size() || entryName.compare(0, baseName.size(), baseName) != 0 ||
            entryName[baseName.size()] != '.')
            continue;
        const int n = PlainPieceNumber(entryName);
        if (n >= 0 && entryName.size() == baseName.size() + PieceExtension(n).size()) present[static_cast<size_t>(n)] = true;
    }
    ::closedir(dir);
    // Numbers past ".999" only go on a set that reached it.
    if (!present[999]) std::fill(present.begin() + 1000, present.end(), false);
    if (!present[static_cast<size_t>(number)]) return FailFor(path, number > 999 ? kNotAPieceSet : kFileNotFound);
    // Numbered from ".000" (as some tools do) or from ".001".
    const int first = present[0] ? 0 : 1;
    int last = kMaxPlainPieces;
    while (!present[static_cast<size_t>(last)]) --last;
    if (last - first < 1) return FailFor(path, kNotAPieceSet);
    for (int i = first; i <= last; ++i)
        if (!present[static_cast<size_t>(i)]) return FailFor(base + PieceExtension(i), kPlainSetGap);
    const int count = last - first + 1;
    found.First = first;

    // A piece with one of our headers makes the folder one of our sets (one whose
    // first header was lost, perhaps), which a plain join would garble.
    for (int i = first; i <= last; ++i) {
        const std::string piece = base + PieceExtension(i);
        struct stat st {};
        Fd in = OpenForRead(piece, st);
        if (!in) return FailFor(piece, RecordedCode());
        if (HasOwnHeader(in.Get(), st)) return FailFor(piece, kNotAPieceSet);
        found.Pieces.push_back(piece);
        found.Sizes.push_back(st.st_size);
    }
    const int64_t pieceSize = found.Sizes.front();
    for (int i = 1; i < count; ++i) {
        const int64_t size = found.Sizes[static_cast<size_t>(i)];
        if (i + 1 < count ? size != pieceSize : size > pieceSize)
            return FailFor(found.Pieces[static_cast<size_t>(i)], kPlainPieceSize);
    }
    found.Base = base;
    for (int64_t size : found.Sizes) found.Size += size;
    set = std::move(found);
    return 0;
}

}  // namespace

Failure FindPlainSet(const std::string& path, PlainSet& set) {
    return detail::Outcome([&] { return FindPlainSetSteps(path, set); });
}

namespace {

int CheckPlainSetSteps(const CrcProgress& progress, const PlainSet& set, const std::vector<SideFile>& sides,
                       PlainCheck& check) {
    check = PlainCheck();
    Progress bytes(progress, set.Size);
    int64_t done = 0;
    return ReadPieces(bytes, done, set, sides, BlockSink(), std::string(), check) == 0 ? 0 : -1;
}

}  // namespace

Failure CheckPlainSet(const CrcProgress& progress, const PlainSet& set, const std::vector<SideFile>& sides,
                      PlainCheck& check) {
    return detail::Outcome([&] { return CheckPlainSetSteps(progress, set, sides, check); });
}

namespace {

int JoinPlainSetSteps(const CrcProgress& progress, const PlainSet& set, const std::vector<SideFile>& sides,
                      const std::string& target, PlainCheck& check) {
    check = PlainCheck();
    // Rebuilding over one of the set's own pieces would destroy it.
    if (IsPieceOf(target, set)) return FailFor(target, kTargetIsPiece);
    if (int refusal = JoinTargetRefusal(target); refusal != kOk) return FailFor(target, refusal);
    PartialFile out;
    if (int code = out.Create(target); code != 0) return FailFor(target, code);
    // Blocks of zeros are not written, so the file must read as zeros beforehand.
    if (::ftruncate(out.Get(), set.Size) != 0) return FailFor(target, -errno);
    // The file is written, then read back for its CRC-32.
    Progress bytes(progress, 2 * set.Size);
    int64_t done = 0;
    const int fd = out.Get();
    const BlockSink write = [fd](const unsigned char* data, size_t size, int64_t offset) {
        return WriteOrSkipZeros(fd, data, size, offset) ? 0 : -errno;
    };
    if (ReadPieces(bytes, done, set, sides, write, target, check) != 0) return -1;
    if (const SumCheck* bad = FirstMismatch(check)) {
        const bool piece = bad->Line.Piece > 0 && bad->Line.Piece <= set.Count();
        const std::string subject = piece ? set.Pieces[static_cast<size_t>(bad->Line.Piece - 1)] : bad->SideFile;
        return FailFor(subject, kChecksumMismatch);
    }
    // What reached the file is what was checked.
    uint32_t back = 0;
    if (int code = RangeCrc(fd, 0, set.Size, bytes, done, back); code != 0)
        return code == kOperationAborted ? Fail(code) : FailFor(target, code);
    if (back != check.Crc) return FailFor(target, kRebuiltFileMismatch);
    if (int code = out.Commit(DurableTarget(target)); code != 0) return FailFor(target, code);
    return 0;
}

}  // namespace

Failure JoinPlainSet(const CrcProgress& progress, const PlainSet& set, const std::vector<SideFile>& sides,
                     const std::string& target, PlainCheck& check) {
    return detail::Outcome([&] { return JoinPlainSetSteps(progress, set, sides, target, check); });
}

}  // namespace stamina
