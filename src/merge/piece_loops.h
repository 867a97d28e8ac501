// The piece loops the merge and the compare share: every piece of a set joined into
// one target, straight from a fixed drive or asking for each diskette.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "history.h"
#include "merge_plan.h"

#include <QString>

#include <functional>
#include <memory>

namespace merge {

// The Merge window's answer for one diskette: "O" with what it showed, or "C".
struct DisketteAnswer {
    QString Result = "C";
    QString Serial{}, VolumeName{}, Position{}, Date{}, Name{};
};
struct DisketteRequest {
    QString ExpectedPiecePath, Prompt, ExpectedSequence, TargetPath, Root, Pattern;
    // A real diskette holds one piece; a stick or network folder may hold them all.
    bool OnePiecePerDisk = false;
};
using MergePrompt = std::function<DisketteAnswer(const DisketteRequest&)>;

inline const QString kMergeTitle = "Vantrel - Merge";
// "Reading file 2 of 5": the status line and the history file while a piece is joined.
QString ReadingFileText(int piece, int count);

// How the set of `piecePath` is reached; a folder on no listed drive counts as removable.
PieceReach ReachOfPiece(const std::vector<shell::DriveEntry>& driveTable, const QString& piecePath);

struct SetJoin {
    QString Target, Base;
    int Count = 0;
    bool RestoreDate = false;
    PieceReach Reach = PieceReach::Direct;
    // The merge shows "Reading file i of n" in the direct flow too; the compare does not.
    bool StatusInDirectFlow = true;
    // The piece progress window's title.
    QString Title = kMergeTitle;
    // The merge records its progress for the history file.
    shell::HistoryLines* Lines = nullptr;
    // The set's recovery pieces can rebuild a piece whose data fails: the loops end
    // there without the error window (direct flow).
    bool HandOverDamage = false;

    // Every piece asked for in the Merge window.
    bool DisketteFlow() const { return Reach != PieceReach::Direct; }
};

// How the loops ended: every piece joined, the Merge window cancelled, the user's
// abort in the progress window, a piece that could not be joined (direct flow), or
// one handed over to the recovery pieces.
enum class JoinEnd { Joined, WindowCancelled, Aborted, Failed, Damaged };

class PieceLoops {
public:
    PieceLoops(shell::Dialogs& dialogs, std::function<void(const QString&)> status, MergePrompt diskette);
    // Joins pieces 1 to Count; a failure other than an abort is shown in the error
    // window. The diskette flow asks again for a piece that failed. The target takes
    // the rebuilt file only when every piece joined; otherwise it stays as it was.
    JoinEnd Run(const SetJoin& set);

private:
    JoinEnd JoinAll(const SetJoin& set);
    JoinEnd JoinPiece(const SetJoin& set, int piece);

    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    MergePrompt diskette_;
    std::unique_ptr<shell::frmAVI> progress_;
};

}  // namespace merge
