// Joins a split set back into its original file: the checks, the replaced target,
// the direct flow and the diskette flow, and the merge history file.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "merge_plan.h"

#include <QString>

#include <functional>

namespace merge {

// What the Merge tab hands over when Start is pressed.
struct MergeJob {
    QString PiecePath, TargetFolder, TargetName;
    QString TypeText, SizeText, ModifiedText, AttributeText, CountText;
    bool ReplaceWarning = false, RestoreDate = false;
};

// The Merge window's answer for one diskette: "O" with what it showed, or "C".
struct DisketteAnswer {
    QString Result = "C";
    QString Serial{}, VolumeName{}, Position{}, Date{}, Name{};
};
struct DisketteRequest {
    QString ExpectedPiecePath, Prompt, ExpectedSequence, TargetPath, Root, Pattern;
};
using MergePrompt = std::function<DisketteAnswer(const DisketteRequest&)>;

struct MergeOutcome {
    bool Completed = false;
    bool DirectFlow = false;
    QString Crc32Text;        // of the selected piece, for the tab's CRC32 box
    QString HistoryFile;
};

class MergeRunner {
public:
    MergeRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                MergePrompt diskette);
    MergeOutcome Run(const MergeJob& job);

private:
    enum class JoinResult { Joined, Aborted, Failed };
    // One piece with the progress window; a failure other than a cancel is shown.
    JoinResult Join(const QString& target, const QString& base, int piece, bool restore);

    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    MergePrompt diskette_;
    std::unique_ptr<shell::frmAVI> progress_;
};

}  // namespace merge
