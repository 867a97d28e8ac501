#include "split_runner.h"

#include "crc_text.h"
#include "formats.h"
#include "startup.h"
#include "stamina.h"

#include <QApplication>
#include <QDateTime>

namespace split {
namespace {

std::string Std(const QString& text) { return text.toStdString(); }

}  // namespace

SplitRunner::SplitRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                         DiskettePrompt diskette)
    : context_(context), dialogs_(dialogs), status_(std::move(status)), diskette_(std::move(diskette)) {}

char SplitRunner::TargetKind(const QString& folder) const { return shell::DriveKindInTable(context_.DriveTable, folder); }

SplitOutcome SplitRunner::Run(const SplitJob& job) {
    SplitOutcome outcome;
    if (!stamina::FileExists(Std(job.SourcePath))) {
        dialogs_.ShowError("File not found");
        return outcome;
    }
    const int count = stamina::CountSplitPieces(job.AppliedPieceSize, Std(job.SourcePath));
    if (count >= 100) {
        dialogs_.ShowError("Number of file splits cannot exceed 99");
        return outcome;
    }
    status_("");
    const char kind = TargetKind(job.TargetFolder);
    const bool disketteFlow = kind == '0' || kind == '1' || kind == '2' || kind == '4';
    if (count == -1) {
        dialogs_.ShowError(QString::fromStdString(stamina::ErrorText(stamina::LastErrorCode())));
        return outcome;
    }

    outcome.Crc32Text = platform::GetCrc32Text(job.SourcePath);
    SplitSummary summary{job.SourcePath, job.TypeText, job.SizeText, job.ModifiedText, job.AttributeText,
                         outcome.Crc32Text, job.TargetFolder, job.BaseName, job.CountLabel, job.TypedSize,
                         job.ReplaceWarning};
    shell::HistoryLines lines;
    AddSplitHeader(lines, summary, QDateTime::currentDateTime());

    for (int piece = 1; piece <= count; ++piece) {
        if (!WritePiece(job, piece, count, disketteFlow, lines)) {
            progress_.reset();
            status_("Split cancelled.");
            return outcome;
        }
    }
    lines.Add(shell::kClosingSeparator);
    lines.Add(shell::kSpacer);
    progress_.reset();
    status_("Split completed.");
    outcome.Completed = true;
    if (context_.Settings->ReadSetting("Settings", "Sok", "0") == "0") return outcome;
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'S', job.Name);
    return outcome;
}

bool SplitRunner::WritePiece(const SplitJob& job, int piece, int count, bool disketteFlow, shell::HistoryLines& lines) {
    status_("Building split file " + QString::number(piece) + " of " + QString::number(count));
    const QString path = PiecePath(job.TargetFolder, job.BaseName, piece);
    const QString prompt = "Insert diskette " + QString::number(piece) + " of " + QString::number(count);
    DisketteAnswer volume;
    for (;;) {
        if (disketteFlow) {
            volume = diskette_ ? diskette_(prompt, job.SourcePath, path, job.TargetFolder) : DisketteAnswer{};
            if (volume.Result != "O") return false;
        } else if (job.ReplaceWarning && stamina::FileExists(Std(path))) {
            if (progress_) progress_->hide();
            stamina::FileEntry existing;
            stamina::DxFileInfo(Std(path), existing);
            const QString answer = dialogs_.AskReplace(path, QLocale().toString(static_cast<qlonglong>(existing.Size)) + " Bytes",
                                                       LongDateTime(existing.Modified));
            if (answer != "y") return false;
        }
        const QString date = platform::FormatFileDate(QDateTime::currentDateTime());
        shell::ShowPieceProgressFor(progress_, dialogs_, "  " + job.SourcePath, "  " + path, "  " + date);
        QApplication::processEvents();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const int result = stamina::WriteSplitPiece(progress_->Callback(), job.AppliedPieceSize, piece,
                                                    Std(job.SourcePath), Std(job.TargetFolder + job.BaseName));
        QApplication::restoreOverrideCursor();
        const bool userCancelled = context_.AbortRequested;
        // The diskette flow opens the window anew for each piece, which clears a cancel.
        if (disketteFlow) progress_.reset();
        if (result == -1) {
            const bool aborted = shell::ReportStaminaFailure(dialogs_);
            if (disketteFlow && !aborted && !userCancelled) continue;   // the same piece on another diskette
            return false;
        }
        break;
    }
    if (disketteFlow && context_.Settings->ReadSetting("Settings", "Clean", "1") == "1")
        stamina::CleanSlack(Std(path));

    PieceRecord record{.Piece = piece, .Count = count, .Path = path};
    stamina::FileEntry entry;
    if (stamina::DxFileInfo(Std(path), entry) == 0) {
        record.InfoRead = true;
        record.Size = entry.Size;
        record.Date = entry.Modified;
    }
    record.Diskette = disketteFlow;
    record.Serial = volume.Serial;
    record.VolumeName = volume.VolumeName;
    record.SlackCleaned = disketteFlow && context_.Settings->ReadSetting("Settings", "Clean", "1") == "1";
    AddPieceLines(lines, record);
    return true;
}

}  // namespace split
