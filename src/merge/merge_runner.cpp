#include "merge_runner.h"

#include "formats.h"
#include "stamina.h"
#include "std_text.h"

namespace merge {
namespace {

using platform::Std;

}  // namespace

FirstPiece ReadPieceCount(const QString& base, bool disketteFlow, int& count) {
    stamina::SplitHeader header{};
    count = 0;
    if (ReadSplitHeader(PieceOf(base, 1), header)) {
        count = header.PieceCount;
        return FirstPiece::Read;
    }
    return disketteFlow && HeaderUnreadable() ? FirstPiece::DisketteNotReady : FirstPiece::Invalid;
}

MergeRunner::MergeRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                         MergePrompt diskette)
    : context_(context), dialogs_(dialogs), status_(std::move(status)), diskette_(std::move(diskette)) {}

MergeOutcome MergeRunner::Run(const MergeJob& job) {
    MergeOutcome outcome;
    const QString folder = job.TargetFolder.endsWith('/') ? job.TargetFolder : job.TargetFolder + "/";
    stamina::SplitHeader header{};
    if (!ReadSplitHeader(job.PiecePath, header)) {
        status_("Invalid Vantrel merge file");
        dialogs_.ShowError(shell::NamingFile(job.PiecePath, "Invalid Vantrel merge file"));
        return outcome;
    }
    if (stamina::DisketteCapacity(Std(folder)) >= 101) {
        dialogs_.ShowError("The target file in merge operation cannot be a diskette");
        return outcome;
    }
    const QString target = folder + job.TargetName;
    // The name may come from a piece's header: it must not lead out of the folder.
    if (!IsPlainFileName(job.TargetName)) {
        dialogs_.ShowError("Target file name invalid");
        return outcome;
    }
    const QString base = MergeBasePath(job.PiecePath);
    // Checked before the replace question: a yes must never cost one of the pieces.
    if (stamina::IsPieceOfSet(Std(target), Std(base), header.PieceCount)) {
        dialogs_.ShowError(shell::NamingFile(target, QString::fromStdString(stamina::ErrorText(stamina::kTargetIsPiece))));
        return outcome;
    }
    const std::optional<QString> pieceCrc = shell::Crc32TextWithCancel(dialogs_, job.PiecePath);
    if (!pieceCrc) {
        status_("Merge cancelled.");
        return outcome;
    }
    outcome.Crc32Text = *pieceCrc;
    shell::HistoryLines lines;
    AddMergeHeader(lines,
                   {job.PiecePath, job.TypeText, job.SizeText, job.ModifiedText, job.AttributeText, outcome.Crc32Text,
                    folder, job.TargetName, job.CountText, job.ReplaceWarning, job.RestoreDate},
                   QDateTime::currentDateTime());

    if (stamina::FileExists(Std(target))) {
        stamina::FileEntry existing;
        stamina::DxFileInfo(Std(target), existing);
        const QDateTime stamp = platform::DateFromDays(existing.Modified);
        if (job.ReplaceWarning &&
            dialogs_.AskReplace(target, QLocale().toString(static_cast<qlonglong>(existing.Size)) + " Bytes",
                                platform::FormatFileDate(stamp)) != "y") {
            status_("Merge cancelled.");
            return outcome;
        }
        const std::optional<int64_t> crc = shell::Crc32WithCancel(dialogs_, target);
        if (!crc) {
            status_("Merge cancelled.");
            return outcome;
        }
        AddReplacedBlock(lines, target, existing.Size, stamp, static_cast<uint32_t>(*crc < 0 ? 0 : *crc));
        // The join replaces the old file only once the rebuilt one is complete and checked.
    }

    status_("");
    SetJoin set;
    set.Reach = ReachOfPiece(context_.DriveTable, job.PiecePath);
    outcome.DirectFlow = !set.DisketteFlow();
    set.RestoreDate = context_.Settings->Read(platform::kRestoreDate);
    set.Base = base;
    set.Target = target;
    set.Lines = &lines;
    switch (ReadPieceCount(set.Base, set.DisketteFlow(), set.Count)) {
    case FirstPiece::Read: break;
    case FirstPiece::DisketteNotReady:
        dialogs_.ShowError("Diskette not ready");
        return outcome;
    case FirstPiece::Invalid:
        // The selected piece read well a moment ago; never report such a set as merged.
        status_("Invalid Vantrel merge file");
        dialogs_.ShowError(shell::NamingFile(PieceOf(set.Base, 1), "Invalid Vantrel merge file"));
        return outcome;
    }
    if (PieceLoops(dialogs_, status_, diskette_).Run(set) != JoinEnd::Joined) {
        status_("Merge cancelled.");
        return outcome;
    }

    stamina::FileEntry rebuilt;
    stamina::DxFileInfo(Std(target), rebuilt);
    // The join read the rebuilt file back and checked it against the set's CRC-32
    // before it took the name (cancelled there like any piece), so reading it once
    // more would only hold the window up.
    const int64_t crc = stamina::SetCrc32(Std(PieceOf(set.Base, set.Count)));
    AddMergeEndLines(lines, !set.DisketteFlow(), target, rebuilt.Size, platform::DateFromDays(rebuilt.Modified),
                     static_cast<uint32_t>(crc < 0 ? 0 : crc));
    status_("Merge completed.");
    outcome.Completed = true;
    if (!context_.Settings->Read(platform::kMergeHistory)) return outcome;
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'M', job.TargetName);
    return outcome;
}

}  // namespace merge
