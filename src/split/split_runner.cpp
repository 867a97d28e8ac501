/*
 * Carries out one split job: checks it, sums the file, writes the data pieces, then the recovery
 * pieces, and reports and logs the result. Run drives the other methods in that order, and they
 * share draft_, progress_, sourceBytes_ and runBytes_, so they depend on what it has set up
 * before. Writing goes through WriteWithQuestions, which asks about replacing or for a diskette
 * and moves the work to a worker thread. Recovery pieces come by one of two ways: drafted during
 * the summing and committed after the data pieces, or, without a ready draft, made by
 * WriteRecovery from the source.
 */
#include "split_runner.h"

#include "drive_kinds.h"
#include "crc_text.h"
#include "formats.h"
#include "off_thread.h"
#include "piece_sizes.h"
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

// k + N stays within the 255 pieces the erasure code can make.
static_assert(stamina::kMostSplitPieces + stamina::kMaxRecoveryPieces <= 255);

// Pieces of one kind, data or recovery, as the leftovers of another set are looked for.
struct PieceKind {
    QString Infix;   // between the base name and the number: "." or ".r"
    QString (*Path)(const QString& folder, const QString& base, int number);
    QString (*ListText)(const QString& base, const std::vector<int>& numbers);
    bool (*Valid)(const std::string& path);
};
// A piece passes when its header can be read; the content of the header is not compared with the
// set just written.
const PieceKind kDataPieces{".", PiecePath, PieceListText, [](const std::string& path) {
                                stamina::SplitHeader header{};
                                return !stamina::DxSplitHeader(path, header).Failed();
                            }};
const PieceKind kRecoveryPieces{".r", RecoveryPath, RecoveryListText, [](const std::string& path) {
                                    stamina::RecoveryInfo info;
                                    return !stamina::ReadRecoveryInfo(path, info).Failed();
                                }};

// The numbers of the pieces of `kind` in `folder` beyond `count` whose headers are
// valid: a piece of the set just written would not lie beyond its count. The file
// just split may itself be such a piece; it is never offered.
std::vector<int> OtherSetPieces(const PieceKind& kind, const QString& folder, const QString& base, int count,
                                const QString& source) {
    std::vector<int> pieces;
    const QString prefix = base + kind.Infix;
    // Qt leaves hidden files out of a listing unless asked for them, and a base name starting with
    // a dot makes its pieces hidden on Unix.
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix) || entry.isSymLink()) continue;
        if (SameFile(entry.filePath(), source)) continue;
        bool number = false;
        const int piece = name.mid(prefix.size()).toInt(&number);
        // Spelling the name again from its number rejects look-alikes: "movie.012" gives 12 and
        // the same name back, while "movie.12" also gives 12 but is spelled "movie.012". For data
        // pieces "movie.r04" fails already as a number. The header is tested last because it means
        // opening the file.
        if (number && piece > count && kind.Path({}, base, piece) == name && kind.Valid(Std(entry.filePath())))
            pieces.push_back(piece);
    }
    // The list texts shorten runs of consecutive numbers and need them ascending.
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// Leftovers of another set, data pieces first.
struct Leftovers {
    std::vector<int> Pieces, Recovery;
    bool Empty() const { return Pieces.empty() && Recovery.empty(); }
    QString Text(const QString& base) const {
        QStringList parts;
        if (!Pieces.empty()) parts << kDataPieces.ListText(base, Pieces);
        if (!Recovery.empty()) parts << kRecoveryPieces.ListText(base, Recovery);
        return parts.join(", ");
    }
};

// Size or modification time differ from the record taken before the first piece.
bool SourceChanged(const QString& path, const stamina::FileEntry& before) {
    stamina::FileEntry now;
    // A file whose record can no longer be read counts as changed, and the failure is tested first
    // so that an unfilled record is not compared.
    return stamina::DxFileInfo(Std(path), now).Failed() || now.Size != before.Size || now.Modified != before.Modified;
}

// What a cancel or a failure after the complete pieces leaves.
QString RecoveryStoppedText(int written, int count) {
    return "Split cancelled: the pieces are complete, " + QString::number(written) + " of " + QString::number(count) +
           " recovery pieces written.";
}

}  // namespace

SplitRunner::SplitRunner(shell::AppContext& context, shell::Dialogs& dialogs, platform::Shell& shell,
                         std::function<void(const QString&)> status, DiskettePrompt diskette)
    : context_(context), dialogs_(dialogs), shell_(shell), status_(std::move(status)), diskette_(std::move(diskette)) {}

char SplitRunner::TargetKind(const QString& folder) const { return shell::DriveKindInTable(context_.DriveTable, folder); }

// The checks up to the recovery names come before anything is written. Leaving early returns an
// outcome whose Completed has not been set here; that happens near the end, after the pieces have
// been written and checked.
SplitOutcome SplitRunner::Run(const SplitJob& job) {
    SplitOutcome outcome;
    if (!stamina::FileExists(Std(job.SourcePath))) {
        dialogs_.ShowError("File not found");
        return outcome;
    }
    // The value is looked at before the failure, so a count of 100 or more gets its own message
    // even if the result is also marked as failed.
    const stamina::Result<int> counted = stamina::CountSplitPieces(job.AppliedPieceSize, Std(job.SourcePath));
    const int count = counted.Value;
    if (count >= 100) {
        dialogs_.ShowError("Number of file splits cannot exceed 99");
        return outcome;
    }
    status_("");
    const char kind = TargetKind(job.TargetFolder);
    const bool disketteFlow = stamina::TakesRemovableFlow(kind);
    if (counted.Failed()) {
        dialogs_.ShowError(QString::fromStdString(stamina::ErrorText(counted.Why.Code)));
        return outcome;
    }
    const int recovery = job.RecoveryPieces;
    if (recovery < 0 || recovery > stamina::kMaxRecoveryPieces) {
        // The assignment inside the call keeps the shown status and the one handed back to the
        // caller the same; the other exits with a status do likewise.
        status_(outcome.Status = "Recovery pieces: from 0 to " + QString::number(stamina::kMaxRecoveryPieces));
        return outcome;
    }
    for (int number = 1; number <= recovery; ++number) {
        const QString path = RecoveryPath(job.TargetFolder, job.BaseName, number);
        // The comparison follows links, so a recovery name that merely leads to the source is
        // caught as well. A name that does not exist yet is no match.
        if (!SameFile(path, job.SourcePath)) continue;
        status_(outcome.Status = "Not split: the recovery piece " + path + " would replace the file being split.");
        return outcome;
    }

    // In the folder flow the recovery pieces are drafted in the pass that sums the file
    // (one read less) and named once the data pieces are complete; a file on a diskette
    // drive is not summed there.
    draft_.Discard();
    // When this is false but recovery pieces are wanted, WriteRecovery makes them after the data
    // pieces.
    const bool drafting = recovery > 0 && !disketteFlow && stamina::DisketteCapacity(Std(job.SourcePath)) < 101;
    // The result has three meanings: no value ends the run as cancelled, an empty text means there
    // is no sum, and any other text is the sum. DraftRecovery returns the empty text when the disk
    // is full, which leads to the plain summing below.
    std::optional<QString> crc = drafting ? DraftRecovery(job) : shell::Crc32TextWithCancel(dialogs_, job.SourcePath);
    // Without room for the recovery pieces the data pieces still come first.
    if (crc && crc->isEmpty() && drafting) crc = shell::Crc32TextWithCancel(dialogs_, job.SourcePath);
    if (!crc) {
        status_(outcome.Status = "Split cancelled.");
        return outcome;
    }
    outcome.Crc32Text = *crc;
    SplitSummary summary{job.SourcePath, job.TypeText, job.SizeText, job.ModifiedText, job.AttributeText,
                         outcome.Crc32Text, job.TargetFolder, job.BaseName, job.CountLabel, job.TypedSize,
                         job.ReplaceWarning, recovery};
    shell::HistoryLines lines;
    AddSplitHeader(lines, summary, QDateTime::currentDateTime());

    // Pieces cut from two versions of a file do not join into either.
    stamina::FileEntry before;
    // Taken just before the first piece, as the state SourceChanged compares with after the last
    // one. Its size is also the base of the progress figures.
    stamina::DxFileInfo(Std(job.SourcePath), before);
    sourceBytes_ = before.Size;
    // Counts the source bytes still to be read, one pass for the data pieces plus those for
    // recovery. For a 10 MB file and 3 recovery pieces that is 10 MB with a ready draft, 20 MB in
    // the folder flow without one, as a single pass makes them together, and 40 MB in the diskette
    // flow, where each recovery piece takes a pass of its own.
    runBytes_ = sourceBytes_ * (1 + (recovery == 0 || draft_.Ready() ? 0 : disketteFlow ? recovery : 1));
    for (int piece = 1; piece <= count; ++piece) {
        // A refused question, a cancel and a failed write all end here with the same status.
        // Pieces completed earlier are not removed by this code; the draft is.
        if (!WritePiece(job, piece, count, disketteFlow, lines)) {
            progress_.reset();
            DropDraft();
            status_(outcome.Status = "Split cancelled.");
            return outcome;
        }
    }
    if (SourceChanged(job.SourcePath, before)) {
        progress_.reset();
        DropDraft();
        status_(outcome.Status = "Split failed: the file changed during the split.");
        dialogs_.ShowError("The file " + job.SourcePath +
                           " changed while it was split: its pieces do not make one file. Split it again.");
        return outcome;
    }
    if (recovery > 0) {
        int written = 0;
        // The draft is asked for again because WritePiece may have discarded it to make room, in
        // which case the pieces are built from the source. Both ways report through written how
        // many are complete, for the status after a stop.
        const bool done = draft_.Ready() ? CommitRecovery(job, lines, written)
                                         : WriteRecovery(job, outcome.Crc32Text, disketteFlow, lines, written);
        if (!done) {
            progress_.reset();
            status_(outcome.Status = RecoveryStoppedText(written, recovery));
            return outcome;
        }
    }
    // Another run writing the same names meanwhile would leave a set mixed from both.
    if (!disketteFlow) {
        // Left out for the diskette flow, where the pieces lie on separate diskettes and cannot be
        // read together. The check reads files, so it runs off the interface thread.
        const stamina::Failure mixed = shell::OffThread([&] {
            return stamina::CheckSplitWritten(Std(job.SourcePath), Std(job.TargetFolder + job.BaseName),
                                              job.AppliedPieceSize, count, recovery);
        });
        if (mixed.Failed()) {
            progress_.reset();
            status_(outcome.Status = "Split failed: another run replaced a piece.");
            dialogs_.ShowError(QString::fromStdString(mixed.File) +
                               " was replaced by another run while the split ran: the set is not whole. Split the file again.");
            return outcome;
        }
    }
    progress_.reset();
    lines.Add(shell::kClosingSeparator);
    lines.Add(shell::kSpacer);
    outcome.Completed = true;
    // This may ask about leftovers and move them to the trash, so it comes after the progress
    // window is closed.
    status_(outcome.Status = CompletedStatus(job, count));
    // The split already counts as completed; the setting decides just whether the collected lines
    // are written to a file.
    if (!context_.Settings->Read(platform::kSplitHistory)) return outcome;
    outcome.HistoryFile = shell::WriteHistoryFile(context_, dialogs_, lines, 'S', job.Name);
    return outcome;
}

QString SplitRunner::CompletedStatus(const SplitJob& job, int count) {
    const QString done = "Split completed.";
    const QString& folder = job.TargetFolder;
    const QString& base = job.BaseName;
    // Each kind is measured against its own count. After a split into 5 pieces, valid pieces 6 to
    // 8 of an earlier set are found; with 0 recovery pieces in the job, leftover recovery pieces
    // are found from number 1 on.
    const Leftovers others{OtherSetPieces(kDataPieces, folder, base, count, job.SourcePath),
                           OtherSetPieces(kRecoveryPieces, folder, base, job.RecoveryPieces, job.SourcePath)};
    if (others.Empty()) return done;
    QStringList lines{"These pieces in " + folder, "belong to another set, not to the split just made:"};
    for (int piece : others.Pieces) lines << kDataPieces.Path({}, base, piece);
    for (int number : others.Recovery) lines << kRecoveryPieces.Path({}, base, number);
    lines << " " << "Move them to the trash?";
    // Any answer other than "y" keeps the pieces, and the status then names them in the shortened
    // form instead of one by one.
    if (dialogs_.AskSummary({"Pieces of another set", lines, "Move these pieces to the trash", "Keep these pieces"}) != "y")
        return done + " Pieces of another set remain: " + others.Text(base);
    // Collects what could not be moved. One failure does not stop the rest, but the final status
    // then names the pieces that stayed and not those that went.
    Leftovers kept;
    for (int piece : others.Pieces)
        if (!shell_.MoveToTrashConfirmed(kDataPieces.Path(folder, base, piece))) kept.Pieces.push_back(piece);
    for (int number : others.Recovery)
        if (!shell_.MoveToTrashConfirmed(kRecoveryPieces.Path(folder, base, number))) kept.Recovery.push_back(number);
    if (kept.Empty()) return done + " Pieces of another set moved to the trash: " + others.Text(base);
    return done + " Could not move to the trash: " + kept.Text(base);
}

// Asks about each existing path in turn, and a single refusal rejects the whole list. Callers ask
// before they write or commit, so a refusal leaves the files on that list untouched.
bool SplitRunner::ReplaceAllowed(const SplitJob& job, const QStringList& paths) {
    if (!job.ReplaceWarning) return true;
    for (const QString& path : paths) {
        if (!stamina::FileExists(Std(path))) continue;
        // There is no progress window before the first write; later it is hidden so that it does
        // not stand in front of the question.
        if (progress_) progress_->hide();
        stamina::FileEntry existing;
        stamina::DxFileInfo(Std(path), existing);
        const QString answer = dialogs_.AskReplace(
            path, QLocale().toString(static_cast<qlonglong>(existing.Size)) + " Bytes", LongDateTime(existing.Modified));
        if (answer != "y") return false;
    }
    return true;
}

// Returns true once the write has succeeded and false when the run should stop. The loop repeats
// in the diskette flow alone, where a failed piece can be tried on another diskette; in the folder
// flow the first failure is final. The volume answer is passed back for the log record.
bool SplitRunner::WriteWithQuestions(const SplitJob& job, const Write& write, bool disketteFlow, DisketteAnswer& volume) {
    for (;;) {
        if (disketteFlow) {
            // The first path is enough here, since a write in the diskette flow consists of one
            // piece.
            volume = diskette_ ? diskette_(write.Prompt, job.SourcePath, write.Paths.front(), job.TargetFolder)
                               : DisketteAnswer{};
            if (volume.Result != "O") return false;
        } else if (!ReplaceAllowed(job, write.Paths)) {
            return false;
        }
        const QString date = platform::FormatFileDate(QDateTime::currentDateTime());
        shell::ShowPieceProgressFor(progress_, dialogs_, "  " + job.SourcePath, "  " + write.To, "  " + date);
        progress_->setWindowTitle("Vantrel - Split");
        progress_->SetRunStep(write.Step);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The piece is read, written and synced on a worker thread.
        shell::frmAVI& progress = *progress_;
        const stamina::Failure failure = shell::OffThread([&] { return write.Run(progress); });
        QApplication::restoreOverrideCursor();
        // Kept apart from the failure itself, because a stop requested by the user must not lead
        // to the prompt for another diskette.
        const bool userCancelled = context_.RunStop.stop_requested();
        // The diskette flow opens the window anew for each piece.
        if (disketteFlow) progress_.reset();
        if (failure.Failed()) {
            const bool aborted = shell::ReportFailure(dialogs_, failure);
            if (disketteFlow && !aborted && !userCancelled) continue;   // the same piece on another diskette
            return false;
        }
        return true;
    }
}

bool SplitRunner::WritePiece(const SplitJob& job, int piece, int count, bool disketteFlow, shell::HistoryLines& lines) {
    status_("Building split file " + QString::number(piece) + " of " + QString::number(count));
    const QString path = PiecePath(job.TargetFolder, job.BaseName, piece);
    // A header takes part of every piece, so the source advances by less than the piece size. With
    // a share of 1000 and a source of 2500 bytes, piece 3 starts at 2000 and the clamp leaves 500
    // for it; an empty source gives 0.
    const int64_t share = job.AppliedPieceSize - stamina::kPieceHeaderSize, before = share * (piece - 1);
    const Write write{{path},
                      "Insert diskette " + QString::number(piece) + " of " + QString::number(count),
                      path,
                      {piece, count, before, std::clamp<int64_t>(sourceBytes_ - before, 0, share), runBytes_},
                      [&](shell::frmAVI& progress) {
                          const auto cut = [&] {
                              return stamina::WriteSplitPiece(progress.Callback(), job.AppliedPieceSize, piece,
                                                              Std(job.SourcePath), Std(job.TargetFolder + job.BaseName));
                          };
                          const stamina::Failure result = cut();
                          // The piece is cut a second time at most: once the draft is gone, a full
                          // disk is returned as the failure. Run then finds no ready draft and
                          // turns to WriteRecovery. This runs on the worker thread, so discarding
                          // large files does not hold up the window.
                          if (result != stamina::kDiskFull || !draft_.Ready()) return result;
                          // The drafted recovery pieces give their room back to the data pieces.
                          draft_.Discard();
                          return cut();
                      }};
    DisketteAnswer volume;
    if (!WriteWithQuestions(job, write, disketteFlow, volume)) return false;
    AddRecord(path, piece, count, false, disketteFlow, volume, lines);
    return true;
}

bool SplitRunner::WriteRecovery(const SplitJob& job, const QString& crcText, bool disketteFlow,
                                shell::HistoryLines& lines, int& written) {
    // The sum the pieces carry; a file on a diskette drive was not summed before them.
    bool hex = false;
    // An empty text fails to convert, and that is the sign that the file still has to be summed.
    uint32_t wholeCrc = crcText.toUInt(&hex, 16);
    if (!hex) {
        const std::optional<shell::Summed> sum = shell::Crc32WithCancel(dialogs_, job.SourcePath);
        // No value means the user cancelled, which needs no message; a failed sum is reported.
        // Either way nothing has been written yet, and written keeps the 0 it came with.
        if (!sum || sum->Failed()) {
            if (sum) shell::ReportFailure(dialogs_, sum->Why);
            return false;
        }
        wholeCrc = static_cast<uint32_t>(sum->Value);
    }
    const int total = job.RecoveryPieces;
    const QString of = " of " + QString::number(total);
    // Describes one write of the recovery pieces first to last: the full range in the folder flow,
    // a single number in the diskette flow.
    const auto write = [&](int first, int last, const QString& what) {
        QStringList paths;
        for (int number = first; number <= last; ++number) paths << RecoveryPath(job.TargetFolder, job.BaseName, number);
        // The data pieces account for one pass over the source, and on diskettes each earlier
        // recovery piece for one more. With 3 recovery pieces the starts are 1, 2 and 3 times the
        // source size out of 4, in step with runBytes_.
        const int64_t before = sourceBytes_ * (disketteFlow ? first : 1);
        // The range is captured by value because the stored function runs after this lambda has
        // returned; job and wholeCrc outlive it in the enclosing method and can be held by
        // reference.
        return Write{paths,
                     "Insert diskette for recovery piece " + QString::number(first) + of,
                     paths.size() == 1 ? paths.front() : paths.front() + " - " + RecoveryPath({}, job.BaseName, last),
                     {first, total, before, sourceBytes_, runBytes_, what},
                     [&job, &wholeCrc, first, last, total](shell::frmAVI& progress) {
                         return stamina::WriteRecoveryPieces(
                             [&progress](int64_t done, int64_t all) { return progress.Progress(done, all); },
                             job.AppliedPieceSize, total, first, last, Std(job.SourcePath),
                             Std(job.TargetFolder + job.BaseName), wholeCrc);
                     }};
    };
    DisketteAnswer volume;
    if (!disketteFlow) {
        const QString what = total == 1 ? QString("1 recovery piece") : QString::number(total) + " recovery pieces";
        status_("Building " + what);
        if (!WriteWithQuestions(job, write(1, total, what), false, volume)) return false;
        for (int number = 1; number <= total; ++number)
            AddRecord(RecoveryPath(job.TargetFolder, job.BaseName, number), number, total, true, false, volume, lines);
        // Set for the whole group at once, so a stop in the folder flow is reported as 0 written.
        written = total;
        return true;
    }
    for (int number = 1; number <= total; ++number) {
        const QString what = "recovery piece " + QString::number(number) + of;
        status_("Building " + what);
        if (!WriteWithQuestions(job, write(number, number, what), true, volume)) return false;
        AddRecord(RecoveryPath(job.TargetFolder, job.BaseName, number), number, total, true, true, volume, lines);
        // Raised after each diskette, so a cancel at the third of four pieces is reported as 2
        // written.
        written = number;
    }
    return true;
}

// Makes the recovery pieces and the CRC in one read of the source. The pieces stay unfinished in
// draft_ until CommitRecovery names them.
std::optional<QString> SplitRunner::DraftRecovery(const SplitJob& job) {
    const int total = job.RecoveryPieces;
    const QString what = total == 1 ? QString("1 recovery piece") : QString::number(total) + " recovery pieces";
    status_("Building " + what);
    const auto result = shell::SumWithCancel(dialogs_, job.SourcePath, "CRC32, " + what,
                                             [&](const stamina::CrcProgress& progress) {
                                                 const stamina::Failure drafted = stamina::DraftRecoveryPieces(
                                                     progress, job.AppliedPieceSize, total, 1, total,
                                                     Std(job.SourcePath), Std(job.TargetFolder + job.BaseName), draft_);
                                                 // The value merely fits the form SumWithCancel
                                                 // expects; the real sum is taken from the draft
                                                 // afterwards.
                                                 return shell::Summed{drafted.Failed() ? -1 : 0, drafted};
                                             });
    if (!result) return std::nullopt;
    if (!result->Failed()) return platform::CrcText(draft_.WholeCrc());
    // A full disk is no reason to give up the split, so it is handed back without a message, and
    // Run continues with the data pieces. Other failures are reported and end the run.
    if (result->Why == stamina::kDiskFull) return QString();
    shell::ReportFailure(dialogs_, result->Why);
    return std::nullopt;
}

bool SplitRunner::CommitRecovery(const SplitJob& job, shell::HistoryLines& lines, int& written) {
    QStringList paths;
    for (int number = 1; number <= job.RecoveryPieces; ++number)
        paths << RecoveryPath(job.TargetFolder, job.BaseName, number);
    // The question comes this late because nothing under the final recovery names is touched
    // before the commit. After a refusal the draft has no further use.
    if (!ReplaceAllowed(job, paths)) {
        DropDraft();
        return false;
    }
    // The sum the data pieces carry, which the draft must have been made from.
    const stamina::Failure failure = shell::OffThread([&] {
        // Read back from the first piece on disk instead of taken from the draft, so that the
        // commit has an independent sum to go by.
        const stamina::Result<int64_t> crc = stamina::SetCrc32(Std(PiecePath(job.TargetFolder, job.BaseName, 1)));
        return crc.Failed() ? crc.Why : stamina::CommitRecoveryPieces(draft_, static_cast<uint32_t>(crc.Value));
    });
    if (failure.Failed()) {
        // Dropped before the report, so the room is free again while the message waits for the
        // user.
        DropDraft();
        shell::ReportFailure(dialogs_, failure);
        return false;
    }
    written = job.RecoveryPieces;
    for (int number = 1; number <= job.RecoveryPieces; ++number)
        AddRecord(RecoveryPath(job.TargetFolder, job.BaseName, number), number, job.RecoveryPieces, true, false, {},
                  lines);
    return true;
}

// Callers need not know whether a draft exists; without a ready one this does nothing.
void SplitRunner::DropDraft() {
    // Its unfinished files are as large as the pieces: removing them may take a while.
    if (draft_.Ready()) shell::OffThread([this] { draft_.Discard(); });
}

void SplitRunner::AddRecord(const QString& path, int number, int count, bool recovery, bool disketteFlow,
                            const DisketteAnswer& volume, shell::HistoryLines& lines) {
    const bool clean = disketteFlow && context_.Settings->Read(platform::kCleanSlack);
    // Comes before the record is read, so the logged size and date are those the file has after
    // the cleaning.
    if (clean) shell::OffThread([&path] { stamina::CleanSlack(Std(path)); });
    PieceRecord record{.Piece = number, .Count = count, .Recovery = recovery, .Path = path};
    stamina::FileEntry entry;
    // If the record cannot be read, InfoRead stays false, and AddPieceLines writes the date as
    // undetermined; the run itself goes on.
    if (!stamina::DxFileInfo(Std(path), entry).Failed()) {
        record.InfoRead = true;
        record.Size = entry.Size;
        record.Date = entry.Modified;
    }
    record.Diskette = disketteFlow;
    // Outside the diskette flow these texts do not reach the log, because AddPieceLines looks at
    // Diskette first.
    record.Serial = volume.Serial;
    record.VolumeName = volume.VolumeName;
    record.SlackCleaned = clean;
    AddPieceLines(lines, record);
}

}  // namespace split
