// A split set checked together with its recovery pieces.
#include "recovery_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace stamina {
namespace {

using namespace detail;

// What a look at one file found: kOk with its header, or the code of why not.
template <typename Header>
struct Found {
    int Error = kOk;
    Header Info;
};

Found<RecoveryInfo> LookAtRecovery(const std::string& path) {
    Found<RecoveryInfo> found;
    found.Error = ReadRecoveryInfo(path, found.Info).Code;
    return found;
}

Found<PieceInfo> LookAtData(const std::string& path) {
    Found<PieceInfo> found;
    found.Error = ReadPieceInfo(path, found.Info).Code;
    return found;
}

// The set's identity in the form piece 1's header holds it, from a header of any piece.
PieceInfo AsFirstPiece(PieceInfo set, const RecoveryInfo& table) {
    set.Record.PieceNumber = 1;
    set.DataOffset = 0;
    set.DataLength = ShardLength(set.PieceSize, set.OriginalSize);
    set.DataCrc = table.DataCrcs[0];
    return set;
}

// The table a recovery header would hold, from the data headers alone: for a set whose
// recovery pieces all belong to another set. A piece without a valid header gets 0,
// which no piece is judged by: it is lost either way.
RecoveryInfo TableFromData(const PieceInfo& set, const std::vector<Found<PieceInfo>>& data) {
    RecoveryInfo table;
    table.DataPieces = set.Record.PieceCount;
    table.PieceSize = set.PieceSize;
    table.OriginalSize = set.OriginalSize;
    table.Date = set.Record.OriginalDate;
    table.WholeCrc = set.WholeCrc;
    table.NameCrc = NameFieldCrc(set.Record);
    table.Name.assign(set.Record.OriginalName, ::strnlen(set.Record.OriginalName, kPieceNameSize));
    table.WholeName = true;
    table.DataCrcs.assign(static_cast<size_t>(table.DataPieces), 0);
    for (size_t i = 0; i < data.size() && i < table.DataCrcs.size(); ++i)
        if (data[i].Error == kOk && SameSet(set, data[i].Info) && data[i].Info.Record.PieceNumber == static_cast<int>(i) + 1)
            table.DataCrcs[i] = data[i].Info.DataCrc;
    return table;
}

// The identity a recovery header holds, for a set whose data headers are all gone.
PieceInfo FromRecovery(const RecoveryInfo& info) {
    PieceInfo set;
    set.Record.Reserved0 = kPieceVersion;
    std::memcpy(set.Record.Reserved4, kPieceMagic, sizeof kPieceMagic);
    set.Record.OriginalDate = info.Date;
    set.Record.PieceCount = static_cast<int16_t>(info.DataPieces);
    std::memcpy(set.Record.OriginalName, info.Name.data(), std::min(info.Name.size(), kPieceNameSize));
    set.OriginalSize = info.OriginalSize;
    set.PieceSize = info.PieceSize;
    set.WholeCrc = info.WholeCrc;
    return AsFirstPiece(set, info);
}

// The size check and, when asked, the CRC of a piece's bytes after its header.
int CheckBytes(const std::string& path, int64_t length, uint32_t crc, bool readData, Progress& progress,
               int64_t& done) {
    struct stat st {};
    Fd in = OpenForRead(path, st);
    if (!in) return RecordedCode();
    if (st.st_size != kPieceHeaderSize + length)
        return st.st_size < kPieceHeaderSize + length ? kPieceTruncated : kPieceDamaged;
    if (!readData) return kOk;
    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    uint32_t sum = 0;
    if (const int code = RangeCrc(in.Get(), kPieceHeaderSize, kPieceHeaderSize + length, progress, done, sum); code != 0)
        return CodeFor(code);
    return sum == crc ? kOk : kPieceDamaged;
}

}  // namespace

bool HasRecoveryPieces(const std::string& base) {
    for (int j = 1; j <= kMaxRecoveryPieces; ++j) {
        struct stat st {};
        if (::lstat((base + RecoveryExtension(j)).c_str(), &st) == 0) return true;
    }
    return false;
}

namespace {

int CheckRecoverySetSteps(const CrcProgress& progress, const std::string& base, bool readData, RepairPlan& plan) {
    plan = RepairPlan{};
    plan.Base = base;
    plan.DataRead = readData;

    // Every recovery header there: one of another set (a split with fewer recovery
    // pieces) must not hide the set's own beyond its count.
    std::vector<Found<RecoveryInfo>> recovery;
    int valid = 0, dataLimit = 0, present = 0;
    for (int j = 1; j <= kMaxRecoveryPieces; ++j) {
        recovery.push_back(LookAtRecovery(base + RecoveryExtension(j)));
        const Found<RecoveryInfo>& found = recovery.back();
        if (found.Error == kFileNotFound) continue;
        present = j;
        if (found.Error != kOk) continue;
        ++valid;
        dataLimit = std::max(dataLimit, found.Info.DataPieces);
    }
    recovery.resize(static_cast<size_t>(present));
    ClearError();
    if (valid == 0) return Fail(kNoRecoveryPieces);

    // The set is the one of the first data header a recovery piece agrees with; the
    // first recovery header's when no data header is left.
    std::vector<Found<PieceInfo>> data;
    for (int i = 1; i <= dataLimit; ++i) data.push_back(LookAtData(base + PieceExtension(i)));
    // A set of its own whose recovery pieces are all another set's: its first header
    // tells how many pieces to look at.
    if (const auto first = LookAtData(base + PieceExtension(1)); first.Error == kOk)
        for (int i = dataLimit + 1; i <= first.Info.Record.PieceCount; ++i) data.push_back(LookAtData(base + PieceExtension(i)));
    ClearError();
    std::optional<PieceInfo> set;
    const RecoveryInfo* table = nullptr;
    RecoveryInfo ownTable;
    for (const auto& piece : data) {
        if (piece.Error != kOk) continue;
        for (const auto& r : recovery)
            if (!table && r.Error == kOk && SameRecoverySet(r.Info, piece.Info)) table = &r.Info;
        if (table) {
            set = AsFirstPiece(piece.Info, *table);
            break;
        }
    }
    const bool anyData = std::any_of(data.begin(), data.end(), [](const auto& d) { return d.Error == kOk; });
    if (!table) {
        const auto first = std::find_if(recovery.begin(), recovery.end(), [](const auto& r) { return r.Error == kOk; });
        const auto firstData = std::find_if(data.begin(), data.end(), [](const auto& d) { return d.Error == kOk; });
        if (anyData) {
            // The recovery pieces here all belong to another set: the data headers name
            // the set, every piece of it looked at, and each recovery piece is marked as
            // another set's below.
            const PieceInfo named = firstData->Info;
            for (int i = static_cast<int>(data.size()) + 1; i <= named.Record.PieceCount; ++i)
                data.push_back(LookAtData(base + PieceExtension(i)));
            ClearError();
            ownTable = TableFromData(named, data);
            table = &ownTable;
            set = AsFirstPiece(named, *table);
        } else {
            table = &first->Info;
            set = FromRecovery(*table);
        }
    }
    plan.Set = *set;
    plan.Info = *table;

    const int k = plan.Info.DataPieces;
    // The set the table names may have more pieces than were looked at above.
    for (int i = static_cast<int>(data.size()) + 1; i <= k; ++i) data.push_back(LookAtData(base + PieceExtension(i)));
    ClearError();
    const int64_t per = plan.Set.PieceSize - kPieceHeaderSize, shard = plan.Set.DataLength;
    // Every recovery piece there is looked at; one of another set is marked as such.
    int n = static_cast<int>(recovery.size());
    for (const auto& r : recovery)
        if (r.Error == kOk && OfPlanSet(r.Info, plan)) n = std::max(n, r.Info.RecoveryPieces);
    recovery.resize(static_cast<size_t>(n), Found<RecoveryInfo>{kFileNotFound, {}});

    Progress bytes(progress, plan.Set.OriginalSize + n * shard);
    int64_t done = 0;
    for (int j = 1; j <= n; ++j) {
        RepairPiece piece{base + RecoveryExtension(j), j, true, kOk};
        const Found<RecoveryInfo>& found = recovery[static_cast<size_t>(j - 1)];
        if (found.Error != kOk) piece.Error = found.Error;
        else if (!OfPlanSet(found.Info, plan)) piece.Error = kPieceFromAnotherSet;
        else if (found.Info.Number != j) piece.Error = kPieceOutOfOrder;
        else piece.Error = CheckBytes(piece.Path, shard, found.Info.ParityCrc, readData, bytes, done);
        if (piece.Error == kOperationAborted) return Fail(kOperationAborted);
        plan.Recovery.push_back(std::move(piece));
    }
    for (int i = 1; i <= k; ++i) {
        RepairPiece piece{base + PieceExtension(i), i, false, kOk};
        const Found<PieceInfo>& found = data[static_cast<size_t>(i - 1)];
        const PieceInfo& h = found.Info;
        const uint32_t crc = plan.Info.DataCrcs[static_cast<size_t>(i - 1)];
        if (found.Error != kOk) piece.Error = found.Error;
        else if (!SameSet(plan.Set, h)) piece.Error = kPieceFromAnotherSet;
        else if (h.Record.PieceNumber != i) piece.Error = kPieceOutOfOrder;
        else if (h.DataCrc != crc) piece.Error = kPieceFromAnotherSet;
        else piece.Error = CheckBytes(piece.Path, std::min(per, plan.Set.OriginalSize - (i - 1) * per), crc, readData, bytes, done);
        if (piece.Error == kOperationAborted) return Fail(kOperationAborted);
        plan.Data.push_back(std::move(piece));
    }
    ClearError();
    if (readData && !bytes.Report(plan.Set.OriginalSize + n * shard)) return Fail(kOperationAborted);
    return 0;
}

}  // namespace

Failure CheckRecoverySet(const CrcProgress& progress, const std::string& base, bool readData, RepairPlan& plan) {
    return detail::Outcome([&] { return CheckRecoverySetSteps(progress, base, readData, plan); });
}

}  // namespace stamina
