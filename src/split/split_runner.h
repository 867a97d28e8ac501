// Writes the pieces of a split one after the other, then its recovery pieces, with the
// progress window, the overwrite question, the diskette prompt, and the split's
// history file.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "shell_actions.h"
#include "recovery.h"
#include "split_plan.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace split {

// What the Split tab hands over when Start is pressed.
struct SplitJob {
    QString SourcePath, Name, BaseName, TargetFolder;   // TargetFolder ends in "/"
    int64_t AppliedPieceSize = 0;
    QString TypedSize, CountLabel;
    QString TypeText, SizeText, ModifiedText, AttributeText;
    bool ReplaceWarning = false;
    int RecoveryPieces = 0;
};

// The diskette flow's window for one piece: "O" to write it (with the volume's
// serial and name), "C" to cancel the split.
struct DisketteAnswer {
    QString Result = "C";
    QString Serial{}, VolumeName{};
};
using DiskettePrompt = std::function<DisketteAnswer(const QString& prompt, const QString& source,
                                                    const QString& piecePath, const QString& targetFolder)>;

struct SplitOutcome {
    bool Completed = false;
    QString Crc32Text;        // also for the tab's CRC32 box
    QString HistoryFile;      // empty when none was written
    QString Status;           // the status line the split ended with
};

class SplitRunner {
public:
    // Pieces of another set left beside a finished split go to the trash through `shell`.
    SplitRunner(shell::AppContext& context, shell::Dialogs& dialogs, platform::Shell& shell,
                std::function<void(const QString&)> status, DiskettePrompt diskette);
    SplitOutcome Run(const SplitJob& job);

    // The drive kind of a target folder as the drive table knows it; "2" when it
    // lies on no listed drive.
    char TargetKind(const QString& folder) const;

private:
    // One write of the run: the files it makes, the question before it and its step.
    struct Write {
        QStringList Paths;        // the files it writes, the first one named in the prompt
        QString Prompt, To;       // the diskette prompt, the progress window's target line
        shell::RunStep Step;
        std::function<stamina::Failure(shell::frmAVI& progress)> Run;
    };
    // Asks for the disk (again after a failed write on it) or about replacing, then
    // writes with the progress window. False when cancelled or failed.
    // With the replace warning on, asks before each of `paths` that exists. False when
    // one is declined.
    bool ReplaceAllowed(const SplitJob& job, const QStringList& paths);
    bool WriteWithQuestions(const SplitJob& job, const Write& write, bool disketteFlow, DisketteAnswer& volume);
    bool WritePiece(const SplitJob& job, int piece, int count, bool disketteFlow, shell::HistoryLines& lines);
    // Recovery pieces 1..N in a pass of their own after the data pieces (whose CRC-32
    // text is `crcText`), or one per disk in the diskette flow; `written` counts those
    // that are complete.
    bool WriteRecovery(const SplitJob& job, const QString& crcText, bool disketteFlow, shell::HistoryLines& lines,
                       int& written);
    // The folder flow's recovery pieces: drafted in the pass that sums the file (its
    // CRC-32 text; nullopt after Cancel or a failure shown), named after the data pieces.
    // An empty text when the disk has no room for them: the data pieces come first.
    std::optional<QString> DraftRecovery(const SplitJob& job);
    bool CommitRecovery(const SplitJob& job, shell::HistoryLines& lines, int& written);
    // The drafted recovery pieces of a split that ends without them, removed.
    void DropDraft();
    void AddRecord(const QString& path, int number, int count, bool recovery, bool disketteFlow,
                   const DisketteAnswer& volume, shell::HistoryLines& lines);
    // "Split completed." and what became of pieces of another set beyond `count` and
    // of recovery pieces beyond the job's.
    QString CompletedStatus(const SplitJob& job, int count);

    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    platform::Shell& shell_;
    std::function<void(const QString&)> status_;
    DiskettePrompt diskette_;
    std::unique_ptr<shell::frmAVI> progress_;
    int64_t sourceBytes_ = 0;
    // The source bytes the whole run reads: once for the pieces, again for each pass
    // over it that writes recovery pieces.
    int64_t runBytes_ = 0;
    stamina::RecoveryDraft draft_;
};

}  // namespace split
