#include "merge_runner.h"

#include "formats.h"
#include "recovery.h"
#include "set_names.h"
#include "stamina.h"
#include "std_text.h"

#include <QFileInfo>

namespace merge {
namespace {

using platform::Std;

}  // namespace

FirstPiece ReadPieceCount(const QString& base, bool disketteFlow, int& count) {
    stamina::SplitHeader header{};
    count = 0;
    const stamina::Failure failed = stamina::DxSplitHeader(Std(PieceOf(base, 1)), header);
    if (!failed.Failed()) {
        count = header.PieceCount;
        return FirstPiece::Read;
    }
    // A disk that cannot be read at all is not in the drive yet.
    return disketteFlow && failed != stamina::kNotAPiece ? FirstPiece::DisketteNotReady : FirstPiece::Invalid;
}

MergeRunner::MergeRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                         MergePrompt diskette)
    : context_(context), dialogs_(dialogs), status_(std::move(status)), diskette_(std::move(diskette)) {}

MergeOutcome MergeRunner::Run(const MergeJob& job) {
    MergeOutcome outcome;
    const QString folder = job.TargetFolder.endsWith('/') ? job.TargetFolder : job.TargetFolder + "/";
    stamina::SplitHeader header{};
    stamina::RecoveryInfo recovery;
    FoundPlainSet plain;
    const bool headed = ReadSplitHeader(job.PiecePath, header);
    // A recovery piece stands in for a lost first piece.
    const bool recovered = !headed && !stamina::ReadRecoveryInfo(Std(job.PiecePath), recovery).Failed();
    const bool isPlain = !headed && !recovered && FindPlainSetOf(job.PiecePath, plain);
    if (recovered) header.PieceCount = static_cast<int16_t>(recovery.DataPieces);
    if (isPlain && !plain.Problem().isEmpty()) {
        status_(plain.Problem());
        dialogs_.ShowError(plain.Problem());
        return outcome;
    }
    if (!headed && !recovered && !isPlain) {
        status_("Invalid Vantrel merge file");
        dialogs_.ShowError(shell::NamingFile(job.PiecePath, "Invalid Vantrel merge file"));
        return outcome;
    }
    const QString base = MergeBasePath(job.PiecePath);
    if (!TargetAllowed(folder, job.TargetName, base, isPlain ? plain.Set.Count() : header.PieceCount)) return outcome;
    if (isPlain) return RunPlain(job, folder, plain);

    const PieceReach reach = ReachOfPiece(context_.DriveTable, job.PiecePath);
    stamina::RepairPlan plan;
    const RepairRoute route = ChooseRepairRoute(base, reach, plan);
    if (route == RepairRoute::Refuse) {
        dialogs_.ShowError(NotRepairableText(plan));
        status_("Merge cancelled.");
        return outcome;
    }
    shell::HistoryLines lines;
    if (!OpenLog(job, folder, lines, outcome)) return outcome;

    status_("");
    const QString target = folder + job.TargetName;
    SetJoin set;
    // A set its recovery pieces can rebuild is all in the folder, whatever the drive.
    set.Reach = route == RepairRoute::Plain ? reach : PieceReach::Direct;
    outcome.DirectFlow = !set.DisketteFlow();
    set.RestoreDate = context_.Settings->Read(platform::kRestoreDate);
    set.Base = base;
    set.Target = target;
    set.Lines = &lines;
    if (route != RepairRoute::Plain) {
        set.Count = static_cast<int>(plan.Data.size());
    } else {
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
    }
    std::vector<int> rebuiltPieces;
    if (Join(set, route, plan, rebuiltPieces) != JoinEnd::Joined) {
        status_("Merge cancelled.");
        return outcome;
    }

    // The join read the rebuilt file back and checked it against the set's CRC-32
    // before it took the name (cancelled there like any piece), so reading it once
    // more would only hold the window up. A rebuilt set's last piece may be gone: its
    // recovery pieces hold the CRC-32 too.
    const int64_t crc = route == RepairRoute::Plain ? stamina::SetCrc32(Std(PieceOf(set.Base, set.Count))).Value
                                                    : static_cast<int64_t>(plan.Set.WholeCrc);
    QString completed = "Merge completed.";
    if (!rebuiltPieces.empty()) {
        const QString names = PieceNames(base, rebuiltPieces);
        lines.Add(" Rebuilt from recovery pieces: " + names);
        completed += " Rebuilt from recovery pieces: " + names;
    }
    Complete(job, target, static_cast<uint32_t>(crc < 0 ? 0 : crc), completed, lines, outcome);
    return outcome;
}

MergeOutcome MergeRunner::RunPlain(const MergeJob& job, const QString& folder, const FoundPlainSet& plain) {
    MergeOutcome outcome;
    shell::HistoryLines lines;
    if (!OpenLog(job, folder, lines, outcome)) return outcome;
    status_("");
    // There are no headers to ask disks by: the pieces are joined straight from their
    // folder whatever its drive, a stick holding the whole set.
    outcome.DirectFlow = true;
    const QString target = folder + job.TargetName;
    stamina::PlainCheck check;
    if (const stamina::Failure failure = PlainJoin(dialogs_, status_, lines).Run(plain, target, check);
        failure.Failed()) {
        // A line that does not match is named with its checksum file, as the verdict words it.
        if (failure.Code == stamina::kChecksumMismatch && check.Checked() && !check.AllMatch()) {
            const QString mismatch = QString::fromStdString(stamina::SideFileVerdict(plain.Set, plain.Sides, check));
            dialogs_.ShowError(mismatch);
            status_(mismatch);
            return outcome;
        }
        shell::ReportFailure(dialogs_, failure);
        status_(failure.Code == stamina::kChecksumMismatch ? shell::FailureMessage(failure) : "Merge cancelled.");
        return outcome;
    }
    const QString verdict = QString::fromStdString(stamina::SideFileVerdict(plain.Set, plain.Sides, check));
    lines.Add(shell::HistoryLabel("Checksum files:", verdict));
    Complete(job, target, check.Crc, "Merge completed. " + verdict, lines, outcome);
    return outcome;
}

bool MergeRunner::TargetAllowed(const QString& folder, const QString& name, const QString& base, int count) {
    if (stamina::DisketteCapacity(Std(folder)) >= 101) {
        dialogs_.ShowError("The target file in merge operation cannot be a diskette");
        return false;
    }
    // The name may come from a piece's header or a checksum file: it must not lead
    // out of the folder.
    if (!IsPlainFileName(name)) {
        dialogs_.ShowError("Target file name invalid");
        return false;
    }
    const QString target = folder + name;
    // Checked before the replace question: a yes must never cost one of the pieces.
    if (stamina::IsPieceOfSet(Std(target), Std(base), count) || IsRecoveryPieceOfSet(target, base)) {
        dialogs_.ShowError(shell::NamingFile(target, QString::fromStdString(stamina::ErrorText(stamina::kTargetIsPiece))));
        return false;
    }
    // A name of the set's own form (a lost piece's, a checksum file's) would break it.
    if (stamina::IsSetOwnName(Std(name), Std(QFileInfo(base).fileName()))) {
        dialogs_.ShowError(shell::NamingFile(target, QString::fromStdString(stamina::ErrorText(stamina::kTargetIsSetName))));
        return false;
    }
    // A link, a FIFO or a device under the name is never replaced by the rebuilt file.
    if (const int refusal = stamina::JoinTargetRefusal(Std(target)); refusal != stamina::kOk) {
        dialogs_.ShowError(
            shell::NamingFile(target, QString::fromStdString(stamina::ErrorText(refusal)) + " It was left as it is."));
        return false;
    }
    return true;
}

bool MergeRunner::OpenLog(const MergeJob& job, const QString& folder, shell::HistoryLines& lines, MergeOutcome& outcome) {
    const std::optional<QString> pieceCrc = shell::Crc32TextWithCancel(dialogs_, job.PiecePath);
    if (!pieceCrc) {
        status_("Merge cancelled.");
        return false;
    }
    outcome.Crc32Text = *pieceCrc;
    AddMergeHeader(lines,
                   {job.PiecePath, job.TypeText, job.SizeText, job.ModifiedText, job.AttributeText, outcome.Crc32Text,
                    folder, job.TargetName, job.CountText, job.ReplaceWarning, job.RestoreDate},
                   QDateTime::currentDateTime());
    const QString target = folder + job.TargetName;
    if (!stamina::FileExists(Std(target))) return true;
    stamina::FileEntry existing;
    stamina::DxFileInfo(Std(target), existing);
    const QDateTime stamp = platform::DateFromDays(existing.Modified);
    if (job.ReplaceWarning &&
        dialogs_.AskReplace(target, QLocale().toString(static_cast<qlonglong>(existing.Size)) + " Bytes",
                            platform::FormatFileDate(stamp)) != "y") {
        status_("Merge cancelled.");
        return false;
    }
    const std::optional<shell::Summed> crc = shell::Crc32WithCancel(dialogs_, target);
    if (!crc) {
        status_("Merge cancelled.");
        return false;
    }
    AddReplacedBlock(lines, target, existing.Size, stamp, static_cast<uint32_t>(crc->Failed() ? 0 : crc->Value));
    // The join replaces the old file only once the rebuilt one is complete and checked.
    return true;
}

void MergeRunner::Complete(const MergeJob& job, const QString& target, uint32_t crc, const QString& completed,
                           shell::HistoryLines& lines, MergeOutcome& outcome) {
    stamina::FileEntry rebuilt;
    stamina::DxFileInfo(Std(target), rebuilt);
    AddMergeEndLines(lines, outcome.DirectFlow, target, rebuilt.Size, platform::DateFromDays(rebuilt.Modified), crc);
    outcome.CompletedText = completed;
    status_(completed);
    outcome.Completed = true;
    if (!context_.Settings->Read(platform::kMergeHistory)) return;
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'M', job.TargetName);
}

JoinEnd MergeRunner::Join(SetJoin& set, RepairRoute route, stamina::RepairPlan& plan, std::vector<int>& rebuilt) {
    set.HandOverDamage = route == RepairRoute::Watched;
    if (route == RepairRoute::Plain || route == RepairRoute::Watched) {
        const JoinEnd end = PieceLoops(dialogs_, status_, diskette_).Run(set);
        // A piece's data failed where its header did not show it: every piece is read
        // whole to learn which ones the recovery pieces have to rebuild.
        if (end != JoinEnd::Damaged) return end;
    }
    RepairingJoin repair(dialogs_);
    if (route != RepairRoute::Repair) {
        const JoinEnd checked = repair.ReadPieces(set, plan);
        if (checked != JoinEnd::Joined) return checked;
        if (!plan.Repairable()) {
            dialogs_.ShowError(NotRepairableText(plan));
            return JoinEnd::Failed;
        }
    }
    status_("Rebuilding from recovery pieces: " + PieceNames(set.Base, plan.Damaged()));
    const JoinEnd end = repair.Join(set, plan, rebuilt);
    // The partial file of a join that ends here is removed.
    if (end != JoinEnd::Joined) stamina::AbandonMerge(set.Target.toStdString());
    return end;
}

}  // namespace merge
