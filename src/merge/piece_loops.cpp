/*
 * Joins the pieces of a set into the target in order, either straight from their folder or with a
 * diskette prompt before each one. Run calls JoinAll, which handles the order, the history lines
 * and the retries; JoinAll calls JoinPiece, which merges one piece on a worker thread and turns a
 * failure into a JoinEnd. They share progress_: the direct flow keeps it from piece to piece, the
 * diskette flow drops it after each attempt.
 */
#include "piece_loops.h"

#include "formats.h"
#include "off_thread.h"
#include "repairing_join.h"
#include "piece_set_check.h"
#include "stamina.h"
#include "startup.h"

#include <QApplication>
#include <QFileInfo>

namespace merge {
namespace {

// Position(2, 5) gives "2 of 5"; pieces are counted from 1.
QString Position(int piece, int count) { return QString::number(piece) + " of " + QString::number(count); }

}  // namespace

QString ReadingFileText(int piece, int count) { return "Reading file " + Position(piece, count); }

PieceReach ReachOfPiece(const std::vector<shell::DriveEntry>& driveTable, const QString& piecePath) {
    return ReachOf(shell::DriveKindInTable(driveTable, QFileInfo(piecePath).absolutePath()));
}

PieceLoops::PieceLoops(shell::Dialogs& dialogs, std::function<void(const QString&)> status, MergePrompt diskette)
    : dialogs_(dialogs), status_(std::move(status)), diskette_(std::move(diskette)) {}

JoinEnd PieceLoops::Run(const SetJoin& set) {
    const JoinEnd end = JoinAll(set);
    // The progress window is closed first, then the partial file goes. This holds for Damaged as
    // well, so a caller that goes on to repair cannot build on the pieces joined so far.
    progress_.reset();
    // The partial file of a join that ends here is removed.
    if (end != JoinEnd::Joined) shell::OffThread([&set] { stamina::AbandonMerge(set.Target.toStdString()); });
    return end;
}

JoinEnd PieceLoops::JoinAll(const SetJoin& set) {
    auto record = [&set](const QString& line) {
        if (set.Lines) set.Lines->Add(line);
    };
    for (int piece = 1; piece <= set.Count; ++piece) {
        const QString reading = ReadingFileText(piece, set.Count);
        if (!set.DisketteFlow()) {
            if (set.StatusInDirectFlow) status_(reading);
            record(" " + reading);
            const JoinEnd end = JoinPiece(set, piece);
            // The first piece that fails ends the direct flow: with piece 3 of 5 failing, 4 and 5
            // are never opened.
            if (end != JoinEnd::Joined) return end;
            continue;
        }
        // The pieces' own folder stands for the diskette: a removable disk may keep
        // its pieces below its root.
        const QString root = QFileInfo(set.Base).absolutePath() + "/";
        const DisketteRequest request{PieceOf(set.Base, piece), "Insert diskette " + Position(piece, set.Count),
                                      Position(piece, set.Count), set.Target, root, root + "*.*",
                                      set.Reach == PieceReach::Diskette};
        record(" " + request.Prompt);
        for (;;) {
            const DisketteAnswer answer = diskette_ ? diskette_(request) : DisketteAnswer{};
            // Any answer but "O" gives up the whole join, not just this piece.
            if (answer.Result != "O") return JoinEnd::WindowCancelled;
            status_(reading);
            record("                 serial # " + answer.Serial);
            record("                 vol name " + answer.VolumeName);
            record("                 Header   " + answer.Position);
            record(QString(26, ' ') + answer.Date);
            record(QString(26, ' ') + answer.Name);
            const JoinEnd end = JoinPiece(set, piece);
            // Each diskette gets a fresh progress window.
            progress_.reset();
            // Damaged cannot arrive here, because JoinPiece returns it in the direct flow only.
            if (end == JoinEnd::Joined) break;
            if (end == JoinEnd::Aborted) return end;
            // Any other failure: the same piece again, from another diskette.
        }
        record(shell::kSpacer);
    }
    return JoinEnd::Joined;
}

JoinEnd PieceLoops::JoinPiece(const SetJoin& set, int piece) {
    const QString from = "  " + PieceOf(set.Base, piece), to = "  " + set.Target,
                  date = "  " + platform::FormatFileDate(QDateTime::currentDateTime());
    shell::ShowPieceProgressFor(progress_, dialogs_, from, to, date);
    progress_->setWindowTitle(set.Title);
    // The piece's header says where its data lies in the whole file.
    stamina::PieceInfo info;
    // When the piece's header cannot be read the step is left unset, and the merge call below
    // still runs and reports its own failure.
    if (!stamina::ReadPieceInfo(PieceOf(set.Base, piece).toStdString(), info).Failed())
        progress_->SetRunStep({piece, set.Count, info.DataOffset, info.DataLength, info.OriginalSize});
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const stamina::ProgressCallback progress = progress_->Callback();
    const stamina::Failure failure = shell::OffThread([&] {
        return stamina::MergePiece(progress, set.RestoreDate, piece, set.Target.toStdString(), set.Base.toStdString());
    });
    // Restored before any error window opens, so the user does not get a wait cursor over it.
    QApplication::restoreOverrideCursor();
    if (!failure.Failed()) return JoinEnd::Joined;
    const int code = failure.Code;
    // A failure that recovery pieces cannot mend is reported at once; the answer tells a user's
    // abort from a real failure, which the diskette loop needs to decide on a retry.
    if (!RebuildableFailure(code)) return shell::ReportFailure(dialogs_, failure) ? JoinEnd::Aborted : JoinEnd::Failed;
    // No message here: the caller asked to get the damage and deal with it.
    if (set.HandOverDamage && !set.DisketteFlow()) return JoinEnd::Damaged;
    if (!set.DisketteFlow() || !stamina::HasRecoveryPieces(set.Base.toStdString())) {
        shell::ReportFailure(dialogs_, failure);
        return JoinEnd::Failed;
    }
    // One disk at a time the set is never all there to be rebuilt: the user can gather it.
    const std::string& file = failure.File;
    // The failure may name no file; the piece being joined is named then.
    dialogs_.ShowError(shell::NamingFile(file.empty() ? PieceOf(set.Base, piece) : QString::fromStdString(file),
                                         QString::fromStdString(stamina::ErrorText(code))) +
                       " " + CopyForRepairHint());
    return JoinEnd::Failed;
}

}  // namespace merge
