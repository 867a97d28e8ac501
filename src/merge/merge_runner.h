// Joins a split set back into its original file: the checks, the replaced target,
// the piece loops, and the merge history file.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "merge_plan.h"
#include "piece_loops.h"
#include "plain_join.h"
#include "repairing_join.h"

#include <QString>

#include <functional>

namespace merge {

// What the Merge tab hands over when Start is pressed.
struct MergeJob {
    QString PiecePath, TargetFolder, TargetName;
    QString TypeText, SizeText, ModifiedText, AttributeText, CountText;
    bool ReplaceWarning = false, RestoreDate = false;
};

struct MergeOutcome {
    bool Completed = false;
    bool DirectFlow = false;
    QString Crc32Text;        // of the selected piece, for the tab's CRC32 box
    QString HistoryFile;
    // What the status line says at the end: "Merge completed." and the pieces rebuilt,
    // or for a set without headers the checksum files' verdict.
    QString CompletedText;
};

class MergeRunner {
public:
    MergeRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                MergePrompt diskette);
    MergeOutcome Run(const MergeJob& job);

private:
    // A set of pieces without our header, after the checks every set gets.
    MergeOutcome RunPlain(const MergeJob& job, const QString& folder, const FoundPlainSet& plain);
    // The checks of the target before anything is asked or read; false after the
    // error window.
    bool TargetAllowed(const QString& folder, const QString& name, const QString& base, int count);
    // The piece's CRC-32 and the history header, then the replace question and the
    // replaced file's block for a target that is there; false when cancelled.
    bool OpenLog(const MergeJob& job, const QString& folder, shell::HistoryLines& lines, MergeOutcome& outcome);
    // The end lines, the status line and the history file of a completed join.
    void Complete(const MergeJob& job, const QString& target, uint32_t crc, const QString& completed,
                  shell::HistoryLines& lines, MergeOutcome& outcome);
    // The join itself, by the route the set's headers chose; `rebuilt` receives the
    // pieces the recovery pieces rebuilt.
    JoinEnd Join(SetJoin& set, RepairRoute route, stamina::RepairPlan& plan, std::vector<int>& rebuilt);

    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    MergePrompt diskette_;
};

// Reading the set's first piece (base + ".001") for its piece count: read, not
// readable from a diskette-flow drive ("Diskette not ready"), or no valid header.
enum class FirstPiece { Read, DisketteNotReady, Invalid };
FirstPiece ReadPieceCount(const QString& base, bool disketteFlow, int& count);

}  // namespace merge
