// The recovery pieces' header, the code's matrix and the plan's verdict.
#include "recovery_internal.h"

#include <isa-l/erasure_code.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace stamina {
namespace detail {
namespace {

// Turns the facts about a recovery piece into a 512-byte header and back, supplies the
// Reed-Solomon matrix and coder, and answers questions about a checked plan. Decoding accepts a
// header only after its magic, version and own CRC match and its fields agree with each other. The
// comparison functions then use the decoded CRC table to tie recovery pieces to data pieces and to
// a plan's set. The plan's counts and the verdict rest on the error code each piece was given.
constexpr char kMagic[8] = {'V', 'T', 'R', 'L', 'R', 'C', 'V', 'R'};
constexpr uint16_t kVersion = 1;

// The CRC table starts at 52 with four bytes per data piece, the name follows directly, and the
// header CRC takes the last four bytes. Only the name's position moves with k.
enum : size_t {
    kOffMagic = 0, kOffVersion = 8, kOffDataPieces = 10, kOffRecoveryPieces = 12, kOffNumber = 14,
    kOffPieceSize = 16, kOffSize = 24, kOffDate = 32, kOffWholeCrc = 40, kOffParityCrc = 44,
    kOffNameCrc = 48, kOffDataCrcs = 52, kOffHeaderCrc = 508,
};

// Room for the name after the CRC table of k pieces.
size_t NameRoom(int k) {
    // There are 456 bytes between the table's start and the header CRC. For k = 55 the table takes
    // 220 and leaves 236, so the whole 234-byte field fits; k = 56 leaves 232, and k = 99 leaves
    // 60. The subtraction is unsigned, so k must stay within the set limit.
    return std::min<size_t>(kPieceNameSize, kOffHeaderCrc - kOffDataCrcs - 4 * static_cast<size_t>(k));
}

}  // namespace

uint32_t NameFieldCrc(const SplitHeader& record) { return Crc32(0, record.OriginalName, kPieceNameSize); }

// ParityCrc must be final before this runs, since the header CRC covers it. The table's length
// comes from DataCrcs, which must hold DataPieces entries, because the decoder finds the name by
// that count.
void EncodeRecoveryHeader(const RecoveryInfo& info, unsigned char* raw) {
    // Clearing first gives the zeros after the name that the decoder insists on.
    std::memset(raw, 0, kPieceHeaderSize);
    std::memcpy(raw + kOffMagic, kMagic, sizeof kMagic);
    Put<uint16_t>(raw + kOffVersion, kVersion);
    Put<uint16_t>(raw + kOffDataPieces, static_cast<uint16_t>(info.DataPieces));
    Put<uint16_t>(raw + kOffRecoveryPieces, static_cast<uint16_t>(info.RecoveryPieces));
    Put<uint16_t>(raw + kOffNumber, static_cast<uint16_t>(info.Number));
    Put<int64_t>(raw + kOffPieceSize, info.PieceSize);
    Put<int64_t>(raw + kOffSize, info.OriginalSize);
    uint64_t dateBits;
    std::memcpy(&dateBits, &info.Date, sizeof dateBits);
    Put<uint64_t>(raw + kOffDate, dateBits);
    Put<uint32_t>(raw + kOffWholeCrc, info.WholeCrc);
    Put<uint32_t>(raw + kOffParityCrc, info.ParityCrc);
    Put<uint32_t>(raw + kOffNameCrc, info.NameCrc);
    const size_t k = info.DataCrcs.size();
    for (size_t i = 0; i < k; ++i) Put<uint32_t>(raw + kOffDataCrcs + 4 * i, info.DataCrcs[i]);
    const std::string name = CutAtCharacter(info.Name, NameRoom(static_cast<int>(k)));
    std::memcpy(raw + kOffDataCrcs + 4 * k, name.data(), name.size());
    Put<uint32_t>(raw + kOffHeaderCrc, Crc32(0, raw, kOffHeaderCrc));
}

// Fills a local header and moves it out only at the end, so a rejected header leaves info
// untouched.
bool DecodeRecoveryHeader(const unsigned char* raw, RecoveryInfo& info) {
    if (std::memcmp(raw + kOffMagic, kMagic, sizeof kMagic) != 0) return false;
    if (Get<uint16_t>(raw + kOffVersion) != kVersion) return false;
    if (Get<uint32_t>(raw + kOffHeaderCrc) != Crc32(0, raw, kOffHeaderCrc)) return false;
    RecoveryInfo h;
    h.DataPieces = Get<uint16_t>(raw + kOffDataPieces);
    h.RecoveryPieces = Get<uint16_t>(raw + kOffRecoveryPieces);
    h.Number = Get<uint16_t>(raw + kOffNumber);
    h.PieceSize = Get<int64_t>(raw + kOffPieceSize);
    h.OriginalSize = Get<int64_t>(raw + kOffSize);
    const uint64_t dateBits = Get<uint64_t>(raw + kOffDate);
    std::memcpy(&h.Date, &dateBits, sizeof dateBits);
    h.WholeCrc = Get<uint32_t>(raw + kOffWholeCrc);
    h.ParityCrc = Get<uint32_t>(raw + kOffParityCrc);
    h.NameCrc = Get<uint32_t>(raw + kOffNameCrc);

    const int k = h.DataPieces, n = h.RecoveryPieces;
    // Bounding k here keeps the table reads below inside the header: 99 entries end at offset 448.
    if (k < 1 || k > kMaxRecoveredSetPieces || n < 1 || n > kMaxRecoveryPieces || h.Number < 1 || h.Number > n ||
        k + n > 255)
        return false;
    // The piece size is checked before PiecesFor is called, so the data length passed to it is
    // positive.
    if (h.PieceSize <= kPieceHeaderSize || h.PieceSize > kHeaderSizeLimit || h.OriginalSize < 0 ||
        h.OriginalSize > kHeaderSizeLimit || PiecesFor(h.OriginalSize, h.PieceSize - kPieceHeaderSize) != k)
        return false;
    for (size_t i = 0; i < static_cast<size_t>(k); ++i)
        h.DataCrcs.push_back(Get<uint32_t>(raw + kOffDataCrcs + 4 * i));
    const size_t nameAt = kOffDataCrcs + 4 * static_cast<size_t>(k);
    const auto* field = reinterpret_cast<const char*>(raw + nameAt);
    // A name that fills its room has no terminator, hence the bounded length.
    h.Name.assign(field, ::strnlen(field, NameRoom(k)));
    // Everything after the name is zero, as written.
    const unsigned char* tail = raw + nameAt + h.Name.size();
    if (std::any_of(tail, raw + kOffHeaderCrc, [](unsigned char c) { return c != 0; })) return false;
    SplitHeader record{};
    std::memcpy(record.OriginalName, h.Name.data(), h.Name.size());
    // NameCrc was taken over the full zero-padded field, so padding the stored name the same way
    // and comparing shows whether it was cut.
    h.WholeName = NameFieldCrc(record) == h.NameCrc;
    info = std::move(h);
    return true;
}

// Returns 0, a positive piece code, or a negated errno when the read itself failed.
int ReadRecoveryHeaderAt(int fd, const struct stat& st, RecoveryInfo& info) {
    unsigned char raw[kPieceHeaderSize];
    if (st.st_size < kPieceHeaderSize) return kNotARecoveryPiece;
    if (!ReadAt(fd, raw, sizeof raw, 0)) return errno == 0 ? kNotARecoveryPiece : -errno;
    return DecodeRecoveryHeader(raw, info) ? 0 : kNotARecoveryPiece;
}

// The first k rows are the identity and stand for the data pieces; the Cauchy rows after them make
// parity. Any k rows together can be inverted, which is why any k pieces suffice. For k = 3 and
// two recovery rows this is 5 by 3, and row 3 belongs to the first recovery piece.
std::vector<unsigned char> CodeMatrix(int k, int recoveryRows) {
    std::vector<unsigned char> a(static_cast<size_t>((k + recoveryRows) * k));
    gf_gen_cauchy1_matrix(a.data(), k + recoveryRows, k);
    return a;
}

// Each coefficient expands to a 32-byte lookup table, so the coefficients are not needed after
// construction.
StripeCoder::StripeCoder(int k, int rows, const unsigned char* coefficients)
    : k_(k), rows_(rows), tables_(static_cast<size_t>(32 * k * rows)) {
    // ec_init_tables reads the coefficients only; its prototype lacks the const.
    if (rows > 0) ec_init_tables(k, rows, const_cast<unsigned char*>(coefficients), tables_.data());
}

// Takes k_ input and rows_ output buffers, each of at least length bytes; length must fit an int.
void StripeCoder::Run(size_t length, unsigned char** in, unsigned char** out) {
    if (rows_ > 0 && length > 0) ec_encode_data(static_cast<int>(length), k_, rows_, tables_.data(), in, out);
}

}  // namespace detail

using namespace detail;

// Pads to two digits: 7 gives ".r07", 12 gives ".r12".
std::string RecoveryExtension(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return ".r" + digits;
}

namespace {

int ReadRecoveryInfoSteps(const std::string& path, RecoveryInfo& out) {
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    if (!fd) return -1;
    if (int code = ReadRecoveryHeaderAt(fd.Get(), st, out); code != 0) return FailWith(code);
    return 0;
}

}  // namespace

Failure ReadRecoveryInfo(const std::string& path, RecoveryInfo& out) {
    return detail::Outcome([&] { return ReadRecoveryInfoSteps(path, out); });
}

// The number's range and the table's size are tested before the lookup, as the last comparison
// indexes the table with them.
bool SameRecoverySet(const RecoveryInfo& recovery, const PieceInfo& piece) {
    const int number = piece.Record.PieceNumber;
    return recovery.OriginalSize == piece.OriginalSize && recovery.WholeCrc == piece.WholeCrc &&
           recovery.PieceSize == piece.PieceSize && recovery.DataPieces == piece.Record.PieceCount &&
           recovery.NameCrc == NameFieldCrc(piece.Record) && number >= 1 && number <= recovery.DataPieces &&
           recovery.DataCrcs.size() == static_cast<size_t>(recovery.DataPieces) &&
           recovery.DataCrcs[static_cast<size_t>(number - 1)] == piece.DataCrc;
}

namespace detail {

// RecoveryPieces is left out on purpose of the comparison: pieces made with different counts for
// the same data still match.
bool OfPlanSet(const RecoveryInfo& info, const RepairPlan& plan) {
    // The plan's header agrees with its set already; its name may be cut where the
    // set's is whole.
    const RecoveryInfo& set = plan.Info;
    return info.DataPieces == set.DataPieces && info.PieceSize == set.PieceSize &&
           info.OriginalSize == set.OriginalSize && info.WholeCrc == set.WholeCrc && info.NameCrc == set.NameCrc &&
           info.DataCrcs == set.DataCrcs;
}

}  // namespace detail

std::vector<int> RepairPlan::Damaged() const {
    std::vector<int> numbers;
    for (const RepairPiece& piece : Data)
        if (!piece.Usable()) numbers.push_back(piece.Number);
    return numbers;
}

std::vector<int> RepairPlan::DamagedRecovery() const {
    std::vector<int> numbers;
    for (const RepairPiece& piece : Recovery)
        if (!piece.Usable()) numbers.push_back(piece.Number);
    return numbers;
}

int RepairPlan::UsableRecovery() const {
    return static_cast<int>(std::count_if(Recovery.begin(), Recovery.end(), [](const RepairPiece& p) { return p.Usable(); }));
}

// Lost recovery pieces only lower the usable count, so a set with all data pieces good reads as
// intact even then.
std::string RepairVerdict(const RepairPlan& plan) {
    const int usable = plan.UsableRecovery();
    const std::string recovery =
        std::to_string(usable) + (usable == 1 ? " recovery piece" : " recovery pieces");
    const size_t damaged = plan.Damaged().size();
    if (damaged == 0) return "Intact: " + recovery;
    return (plan.Repairable() ? "Repairable: " : "Not repairable: ") + std::to_string(damaged) + " damaged, " +
           recovery;
}

}  // namespace stamina
