#include "merge_runner.h"

#include "formats.h"
#include "startup.h"
#include "stamina.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace merge {
namespace {

std::string Std(const QString& text) { return text.toStdString(); }

QString PieceOf(const QString& base, int piece) { return base + QString::fromStdString(stamina::PieceExtension(piece)); }

}  // namespace

MergeRunner::MergeRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                         MergePrompt diskette)
    : context_(context), dialogs_(dialogs), status_(std::move(status)), diskette_(std::move(diskette)) {}

MergeOutcome MergeRunner::Run(const MergeJob& job) {
    MergeOutcome outcome;
    const QString folder = job.TargetFolder.endsWith('/') ? job.TargetFolder : job.TargetFolder + "/";
    stamina::SplitHeader header{};
    if (!ReadSplitHeader(job.PiecePath, header)) {
        status_("Invalid Vantrel merge file");
        dialogs_.ShowError("Invalid Vantrel merge file");
        return outcome;
    }
    if (stamina::DisketteCapacity(Std(folder)) >= 101) {
        dialogs_.ShowError("The target file in merge operation cannot be a diskette");
        return outcome;
    }
    const QString target = folder + job.TargetName;
    if (job.TargetName.isEmpty()) {
        dialogs_.ShowError("Target file name invalid");
        return outcome;
    }
    if (stamina::DisketteCapacity(Std(job.PiecePath)) >= 101) {
        outcome.Crc32Text = "Diskette";
    } else {
        const int64_t crc = stamina::DxFileCRC32(Std(job.PiecePath));
        outcome.Crc32Text = crc < 0 ? QString() : CrcText(static_cast<uint32_t>(crc));
    }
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
        const int64_t crc = stamina::DxFileCRC32(Std(target));
        AddReplacedBlock(lines, target, existing.Size, stamp, static_cast<uint32_t>(crc < 0 ? 0 : crc));
        // Exactly this file: a name with wildcard characters must not widen the delete.
        QFile::remove(target);
    }

    status_("");
    const char kind = shell::DriveKindInTable(context_.DriveTable, QFileInfo(job.PiecePath).absolutePath());
    const bool disketteFlow = kind == '0' || kind == '1' || kind == '2' || kind == '4';
    outcome.DirectFlow = !disketteFlow;
    const bool restore = context_.Settings->ReadSetting("Settings", "DateTime", "1") == "1";
    const QString base = MergeBasePath(job.PiecePath);
    const int count = header.PieceCount;

    for (int piece = 1; piece <= count; ++piece) {
        const QString progressText = "Reading file " + QString::number(piece) + " of " + QString::number(count);
        if (!disketteFlow) {
            status_(progressText);
            lines.Add(" " + progressText);
            if (Join(target, base, piece, restore) != JoinResult::Joined) {
                progress_.reset();
                status_("Merge cancelled.");
                return outcome;
            }
            continue;
        }
        const QString root = QFileInfo(base).absolutePath() + "/";
        DisketteRequest request{PieceOf(base, piece), "Insert diskette " + QString::number(piece) + " of " + QString::number(count),
                                QString::number(piece) + " of " + QString::number(count), target, root, root + "*.*"};
        lines.Add(" " + request.Prompt);
        for (;;) {
            const DisketteAnswer answer = diskette_ ? diskette_(request) : DisketteAnswer{};
            if (answer.Result != "O") {
                status_("Merge cancelled.");
                return outcome;
            }
            status_(progressText);
            lines.Add("                 serial # " + answer.Serial);
            lines.Add("                 vol name " + answer.VolumeName);
            lines.Add("                 Header   " + answer.Position);
            lines.Add(QString(26, ' ') + answer.Date);
            lines.Add(QString(26, ' ') + answer.Name);
            const JoinResult joined = Join(target, base, piece, restore);
            // The diskette flow opens the window anew for each piece, which clears a cancel.
            progress_.reset();
            if (joined == JoinResult::Joined) break;
            if (joined == JoinResult::Aborted) {
                status_("Merge cancelled.");
                return outcome;
            }
            // Any other failure: the same piece again, from another diskette.
        }
        lines.Add(shell::kSpacer);
    }

    stamina::FileEntry rebuilt;
    stamina::DxFileInfo(Std(target), rebuilt);
    const int64_t crc = stamina::DxFileCRC32(Std(target));
    AddMergeEndLines(lines, !disketteFlow, target, rebuilt.Size, platform::DateFromDays(rebuilt.Modified),
                     static_cast<uint32_t>(crc < 0 ? 0 : crc));
    progress_.reset();
    status_("Merge completed.");
    outcome.Completed = true;
    if (context_.Settings->ReadSetting("Settings", "Mok", "0") == "0") return outcome;
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'M', job.TargetName);
    return outcome;
}

MergeRunner::JoinResult MergeRunner::Join(const QString& target, const QString& base, int piece, bool restore) {
    const QString from = "  " + PieceOf(base, piece), to = "  " + target,
                  date = "  " + platform::FormatFileDate(QDateTime::currentDateTime());
    shell::ShowPieceProgressFor(progress_, dialogs_, from, to, date);
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = stamina::MergePiece(progress_->Callback(), restore, piece, Std(target), Std(base));
    QApplication::restoreOverrideCursor();
    if (result != -1) return JoinResult::Joined;
    return shell::ReportStaminaFailure(dialogs_) ? JoinResult::Aborted : JoinResult::Failed;
}

}  // namespace merge
