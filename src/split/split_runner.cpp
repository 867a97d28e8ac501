#include "split_runner.h"

#include "drive_kinds.h"
#include "formats.h"
#include "startup.h"
#include "stamina.h"
#include "std_text.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace split {
namespace {

using platform::Std;

// The numbers of the pieces named base.NNN in `folder` beyond `count` whose headers
// are valid: a piece of the set just written would not lie beyond its count. The
// file just split may itself be such a piece; it is never offered.
std::vector<int> OtherSetPieces(const QString& folder, const QString& base, int count, const QString& source) {
    std::vector<int> pieces;
    const QString prefix = base + ".";
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix) || entry.isSymLink()) continue;
        if (SameFile(entry.filePath(), source)) continue;
        bool number = false;
        const int piece = name.mid(prefix.size()).toInt(&number);
        stamina::SplitHeader header{};
        if (number && piece > count && PiecePath({}, base, piece) == name &&
            stamina::DxSplitHeader(Std(entry.filePath()), header) == 0)
            pieces.push_back(piece);
    }
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// Size or modification time differ from the record taken before the first piece.
bool SourceChanged(const QString& path, const stamina::FileEntry& before) {
    stamina::FileEntry now;
    return stamina::DxFileInfo(Std(path), now) != 0 || now.Size != before.Size || now.Modified != before.Modified;
}

}  // namespace

SplitRunner::SplitRunner(shell::AppContext& context, shell::Dialogs& dialogs, platform::Shell& shell,
                         std::function<void(const QString&)> status, DiskettePrompt diskette)
    : context_(context), dialogs_(dialogs), shell_(shell), status_(std::move(status)), diskette_(std::move(diskette)) {}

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
    const bool disketteFlow = stamina::TakesRemovableFlow(kind);
    if (count == -1) {
        dialogs_.ShowError(QString::fromStdString(stamina::ErrorText(stamina::LastErrorCode())));
        return outcome;
    }

    const std::optional<QString> crc = shell::Crc32TextWithCancel(dialogs_, job.SourcePath);
    if (!crc) {
        status_(outcome.Status = "Split cancelled.");
        return outcome;
    }
    outcome.Crc32Text = *crc;
    SplitSummary summary{job.SourcePath, job.TypeText, job.SizeText, job.ModifiedText, job.AttributeText,
                         outcome.Crc32Text, job.TargetFolder, job.BaseName, job.CountLabel, job.TypedSize,
                         job.ReplaceWarning};
    shell::HistoryLines lines;
    AddSplitHeader(lines, summary, QDateTime::currentDateTime());

    // Pieces cut from two versions of a file do not join into either.
    stamina::FileEntry before;
    stamina::DxFileInfo(Std(job.SourcePath), before);
    sourceBytes_ = before.Size;
    for (int piece = 1; piece <= count; ++piece) {
        if (!WritePiece(job, piece, count, disketteFlow, lines)) {
            progress_.reset();
            status_(outcome.Status = "Split cancelled.");
            return outcome;
        }
    }
    lines.Add(shell::kClosingSeparator);
    lines.Add(shell::kSpacer);
    progress_.reset();
    if (SourceChanged(job.SourcePath, before)) {
        status_(outcome.Status = "Split failed: the file changed during the split.");
        dialogs_.ShowError("The file " + job.SourcePath +
                           " changed while it was split: its pieces do not make one file. Split it again.");
        return outcome;
    }
    outcome.Completed = true;
    status_(outcome.Status = CompletedStatus(job, count));
    if (!context_.Settings->Read(platform::kSplitHistory)) return outcome;
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'S', job.Name);
    return outcome;
}

QString SplitRunner::CompletedStatus(const SplitJob& job, int count) {
    const QString done = "Split completed.";
    const std::vector<int> others = OtherSetPieces(job.TargetFolder, job.BaseName, count, job.SourcePath);
    if (others.empty()) return done;
    const QString names = PieceListText(job.BaseName, others);
    QStringList lines{"These pieces in " + job.TargetFolder, "belong to another set, not to the split just made:"};
    for (int piece : others) lines << PiecePath({}, job.BaseName, piece);
    lines << " " << "Move them to the trash?";
    if (dialogs_.AskSummary({"Pieces of another set", lines, "Move these pieces to the trash", "Keep these pieces"}) != "y")
        return done + " Pieces of another set remain: " + names;
    std::vector<int> kept;
    for (int piece : others)
        if (!shell_.MoveToTrashConfirmed(PiecePath(job.TargetFolder, job.BaseName, piece))) kept.push_back(piece);
    if (kept.empty()) return done + " Pieces of another set moved to the trash: " + names;
    return done + " Could not move to the trash: " + PieceListText(job.BaseName, kept);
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
        progress_->setWindowTitle("Vantrel - Split");
        const int64_t share = job.AppliedPieceSize - stamina::kPieceHeaderSize, before = share * (piece - 1);
        progress_->SetRunStep({piece, count, before, std::clamp<int64_t>(sourceBytes_ - before, 0, share), sourceBytes_});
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
    if (disketteFlow && context_.Settings->Read(platform::kCleanSlack))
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
    record.SlackCleaned = disketteFlow && context_.Settings->Read(platform::kCleanSlack);
    AddPieceLines(lines, record);
    return true;
}

}  // namespace split
