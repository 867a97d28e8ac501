// Recovery pieces: Reed-Solomon parity over the data pieces of a split set. With N of
// them beside a set of k pieces, any N missing or damaged pieces can be rebuilt.
// Recovery piece j is base + ".r01" ... ".r99": a 512-byte header, then the parity of
// the k pieces' data, each padded with zeros to the first piece's data length.
#pragma once

#include "piece_set_check.h"
#include "stamina.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace stamina {

inline constexpr int kMaxRecoveryPieces = 99;
// A recovery header lists the data CRC of every data piece, which bounds the set.
inline constexpr int kMaxRecoveredSetPieces = 99;

// ".r01" .. ".r99".
std::string RecoveryExtension(int number);

// A recovery piece's header.
struct RecoveryInfo {
    int DataPieces = 0;          // k
    int RecoveryPieces = 0;      // N
    int Number = 0;              // this piece, 1..N
    int64_t PieceSize = 0, OriginalSize = 0;
    double Date = 0;             // as the data pieces' headers carry it
    uint32_t WholeCrc = 0;       // of the original
    uint32_t ParityCrc = 0;      // of this piece's bytes after its header
    uint32_t NameCrc = 0;        // of the data headers' whole 234-byte name field
    std::vector<uint32_t> DataCrcs;   // data CRC of pieces 1..k
    std::string Name;            // the original's name as far as the header holds it
    bool WholeName = false;      // Name is the whole name field (always while k <= 55)
};
// No failure for a valid recovery header (magic, version, header CRC, fields that
// agree); kNotARecoveryPiece or why it could not be read.
Failure ReadRecoveryInfo(const std::string& path, RecoveryInfo& out);

// Whether a recovery piece and a data piece belong to the same set.
bool SameRecoverySet(const RecoveryInfo& recovery, const PieceInfo& piece);

// Recovery pieces made from the source before the data pieces are cut, so that one
// read of the file serves both the whole-file CRC-32 and the parity. The pieces wait
// under partial names until CommitRecoveryPieces; a draft dropped uncommitted leaves
// nothing behind.
class RecoveryDraft {
public:
    RecoveryDraft();
    ~RecoveryDraft();
    RecoveryDraft(const RecoveryDraft&) = delete;
    RecoveryDraft& operator=(const RecoveryDraft&) = delete;

    bool Ready() const { return state_ != nullptr; }
    // Drops the pieces drafted, giving back their room on the disk.
    void Discard();
    // The CRC-32 of the whole source as the draft read it; 0 when not Ready().
    uint32_t WholeCrc() const;

    struct State;

private:
    friend Failure DraftRecoveryPieces(const CrcProgress&, int64_t, int, int, int, const std::string&,
                                   const std::string&, RecoveryDraft&);
    friend Failure CommitRecoveryPieces(RecoveryDraft&, uint32_t);
    std::unique_ptr<State> state_;
};

// Makes recovery pieces first..last of `count` for the split of `source` into pieces
// of `pieceSize`, to be named targetBase + RecoveryExtension(j), in one pass over the
// source read in stripes, so memory stays bounded whatever the piece size. The sum it
// finds is remembered for the file as DxFileCRC32's is, so the data pieces need not
// read the file again. `progress` hears the source bytes read. The failure names its
// file; kTooManyPieces for more than kMaxRecoveredSetPieces
// data pieces or k + count over 255.
Failure DraftRecoveryPieces(const CrcProgress& progress, int64_t pieceSize, int count, int first, int last,
                            const std::string& source, const std::string& targetBase, RecoveryDraft& draft);
// Names the draft's pieces, flushed first on a drive that is carried away. `wholeCrc`
// is the CRC-32 of the original the data pieces carry: when it, or the source since the
// draft read it, differs, the draft is dropped with kFileChanged. The failure names
// its file; the draft is used up either way.
Failure CommitRecoveryPieces(RecoveryDraft& draft, uint32_t wholeCrc);

// Draft and commit in one call, for data pieces already written.
Failure WriteRecoveryPieces(const CrcProgress& progress, int64_t pieceSize, int count, int first, int last,
                            const std::string& source, const std::string& targetBase, uint32_t wholeCrc);

// One piece of a set with recovery pieces as a check found it.
struct RepairPiece {
    std::string Path;
    int Number = 0;              // 1..k, or 1..N for a recovery piece
    bool Recovery = false;
    // kOk, kFileNotFound, kNotAPiece / kNotARecoveryPiece, kPieceFromAnotherSet,
    // kPieceOutOfOrder, kPieceTruncated, kPieceDamaged, or why it could not be read.
    int Error = kOk;
    bool Usable() const { return Error == kOk; }
};

struct RepairPlan {
    std::string Base;            // the pieces' path up to their extension
    // The set's identity, as the header of piece 1 holds it (PieceNumber 1, its offset
    // and length); taken from a recovery header when no data header survives.
    PieceInfo Set;
    bool DataRead = false;       // every piece's data was checked, not only its header
    std::vector<RepairPiece> Data;       // pieces 1..k
    std::vector<RepairPiece> Recovery;   // recovery pieces 1..N
    // A recovery header of the set: its data CRC table is what the pieces are judged by.
    RecoveryInfo Info;

    std::vector<int> Damaged() const;            // data piece numbers not usable
    std::vector<int> DamagedRecovery() const;    // recovery piece numbers not usable
    int UsableRecovery() const;
    bool Repairable() const { return static_cast<int>(Damaged().size()) <= UsableRecovery(); }
};

// Whether any recovery piece lies beside the set of `base`.
bool HasRecoveryPieces(const std::string& base);

// The set of `base` with its recovery pieces: every data piece and recovery piece
// looked for and its header checked against the set; with `readData`, also each
// piece's bytes against its CRC (the recovery headers' table for the data pieces, so
// a piece whose header is broken is still judged). `progress` hears the bytes read.
// The set is the one of the first data header a recovery header agrees with, else the
// first recovery header's. kNoRecoveryPieces when no valid recovery piece
// is there, kPieceFromAnotherSet (naming one) when those there belong to another set
// than the data pieces, or why the check could not run.
Failure CheckRecoverySet(const CrcProgress& progress, const std::string& base, bool readData, RepairPlan& plan);

// "Repairable: 2 damaged, 3 recovery pieces", "Not repairable: 4 damaged, 3 recovery
// pieces", or "Intact: 3 recovery pieces": damaged counts the data pieces, recovery
// pieces the usable ones ("1 recovery piece" for one).
std::string RepairVerdict(const RepairPlan& plan);

// Joins the set into `target` as MergePiece does (partial name, whole-file CRC check,
// date restored on request, the target replaced only at the end), rebuilding the
// plan's damaged data pieces on the fly from the usable pieces; nothing of the set is
// copied to disk on the way. A piece the plan counted usable that fails its CRC on the
// way is marked in `plan` and the join starts over while the set stays repairable.
// Not repairable: kNotRepairable before anything is written. `progress` hears
// the bytes of the rebuilt file written and then read back for its check (twice its
// size in all); `rebuilt` receives the data piece numbers that were rebuilt.
Failure JoinWithRepair(const CrcProgress& progress, bool restoreDate, RepairPlan& plan, const std::string& target,
                       std::vector<int>& rebuilt);

// Rewrites the plan's damaged data pieces and recovery pieces in place, each under a
// partial name renamed over the damaged one when complete. Same rules as the join:
// kNotRepairable before anything is written; kOriginalNameUnknown when every data
// piece is lost and the recovery headers hold only part of the name a rebuilt header
// needs. `progress` hears the bytes of the set's data gone through; `rewritten`
// receives the paths written.
Failure RepairPieces(const CrcProgress& progress, RepairPlan& plan, std::vector<std::string>& rewritten);

}  // namespace stamina
