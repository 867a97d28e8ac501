// Joining a set that has recovery pieces: which way the join goes, and the join that
// rebuilds missing and damaged pieces on the way.
#pragma once

#include "dialogs.h"
#include "piece_loops.h"
#include "recovery.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace merge {

// How a set is joined, from its headers, before anything is written.
enum class RepairRoute {
    Plain,     // no recovery pieces at hand: the piece loops as always
    Watched,   // nothing damaged: the piece loops, handing over to the repair if a piece's data fails
    Repair,    // damaged and repairable: the repairing join straight away
    Refuse,    // damaged beyond what the recovery pieces can rebuild
};
// A diskette holds one piece, so its set is never all at hand; a removable folder
// that cannot rebuild the set may be one disk of several, so it is joined as always.
RepairRoute ChooseRepairRoute(const QString& base, PieceReach reach, stamina::RepairPlan& plan);

// Whether a piece that failed the join with this error could be rebuilt.
bool RebuildableFailure(int code);
// The sentence a failed piece's error gets in the one-disk-at-a-time flow when its
// set has recovery pieces.
QString CopyForRepairHint();

// "film.mkv.002, film.mkv.005": the file names of data pieces `numbers` of `base`.
QString PieceNames(const QString& base, const std::vector<int>& numbers);
// The refusal of a set that cannot be rebuilt: the verdict and the damaged pieces.
QString NotRepairableText(const stamina::RepairPlan& plan);
// Whether `path` is, or is a link to, one of the recovery pieces of `base`.
bool IsRecoveryPieceOfSet(const QString& path, const QString& base);

// The recovery pieces that stand in for a lost first piece in a list of first
// pieces: of the names given, the lowest "name.rNN" of each set whose "name.001" is
// not among them.
QStringList FirstPieceStandIns(const QStringList& names);
// The target name a recovery piece gives its set: the original's name from its
// header, else its own name without the extension.
QString RecoveryTargetName(const stamina::RecoveryInfo& info, const QString& piecePath);

// The repairing join in the piece progress window, with Cancel.
class RepairingJoin {
public:
    explicit RepairingJoin(shell::Dialogs& dialogs) : dialogs_(dialogs) {}
    // Checks every piece's data too (CheckRecoverySet with readData). Joined when the
    // plan now holds what the data showed; a failure is shown in the error window.
    JoinEnd ReadPieces(const SetJoin& set, stamina::RepairPlan& plan);
    // Joins the set into set.Target, rebuilding the plan's damaged pieces; `rebuilt`
    // receives their numbers. The target stays as it was unless Joined.
    JoinEnd Join(const SetJoin& set, stamina::RepairPlan& plan, std::vector<int>& rebuilt);

private:
    JoinEnd Ended(const stamina::Failure& failure);

    shell::Dialogs& dialogs_;
    std::unique_ptr<shell::frmAVI> progress_;
};

}  // namespace merge
