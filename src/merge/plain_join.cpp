/*
 * Finds the plain set around a piece and joins it with one library call on a worker thread, while
 * the window, status line and history advance as if the pieces were joined one by one. During a
 * run, Progress turns the library's byte count into a piece number on the worker and sends each
 * change to ShowPiecesUpTo or ShowCheck on the window's thread. Worker and window keep separate
 * counters, and Run resets both sets before it starts.
 */
#include "plain_join.h"

#include "formats.h"
#include "off_thread.h"
#include "piece_loops.h"

#include <QApplication>
#include <QDateTime>

namespace merge {

// True means only that a plain set was recognised; it may still be unjoinable, so the caller has
// to look at Problem() before joining.
bool FindPlainSetOf(const QString& piece, FoundPlainSet& found) {
    found = {};
    if (const stamina::Failure failed = stamina::FindPlainSet(piece.toStdString(), found.Set); failed.Failed()) {
        if (failed == stamina::kNotAPieceSet) return false;
        found.SetProblem = shell::FailureMessage(failed);
        return true;
    }
    if (const stamina::Failure failed = stamina::FindSideFiles(found.Set, found.Sides); failed.Failed()) {
        found.SideProblem = shell::FailureMessage(failed);
        // A partly filled list is dropped, so later steps never check against some of the checksum
        // files only.
        found.Sides.clear();
    }
    return true;
}

QString PlainSetLabel(int count) { return "Plain piece set: " + QString::number(count) + " pieces, no headers"; }

QString PlainSetTargetName(const FoundPlainSet& found) {
    return QString::fromStdString(stamina::PlainTargetName(found.Set, found.Sides));
}

PlainJoin::PlainJoin(shell::Dialogs& dialogs, std::function<void(const QString&)> status, shell::HistoryLines& lines)
    : dialogs_(dialogs), status_(std::move(status)), lines_(lines) {}

stamina::Failure PlainJoin::Run(const FoundPlainSet& found, const QString& target, stamina::PlainCheck& check) {
    set_ = &found.Set;
    target_ = target;
    piece_ = 1;
    pieceStart_ = 0;
    checking_ = false;
    shownPiece_ = 0;
    shownStart_ = 0;
    checkShown_ = false;
    // The first piece is shown before the worker starts, because Progress uses progress_ from its
    // first call.
    ShowPiecesUpTo(1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const stamina::Failure failure = shell::OffThread([&] {
        return stamina::JoinPlainSet([this](int64_t done, int64_t) { return Progress(done); }, found.Set, found.Sides,
                                     target.toStdString(), check);
    });
    QApplication::restoreOverrideCursor();
    // A set of empty pieces reports no bytes: the log still names every piece.
    if (!failure.Failed()) ShowCheck();
    progress_.reset();
    return failure;
}

// The library hears the bytes written and then read back: twice the set's size.
int PlainJoin::Progress(int64_t done) {
    // With a Size of 250, a count of 250 starts the check at 0 of 250, and 400 is 150 of 250.
    if (done >= set_->Size) {
        if (!checking_) {
            checking_ = true;
            shell::OnWindowThread([this] { ShowCheck(); });
        }
        return progress_->Progress(done - set_->Size, set_->Size);
    }
    // A count on a boundary belongs to the next piece, and empty pieces are stepped over. With
    // sizes 100, 100 and 50, a count of 200 moves to piece 3, starting at 200, and shows 0 of 50.
    const int before = piece_;
    while (done >= pieceStart_ + set_->Sizes[static_cast<size_t>(piece_ - 1)]) pieceStart_ += set_->Sizes[static_cast<size_t>(piece_++ - 1)];
    if (piece_ != before) shell::OnWindowThread([this, piece = piece_] { ShowPiecesUpTo(piece); });
    return progress_->Progress(done - pieceStart_, set_->Sizes[static_cast<size_t>(piece_ - 1)]);
}

void PlainJoin::ShowPiecesUpTo(int piece) {
    // One report can jump several pieces, so the ones between are shown and logged too; a piece
    // already shown is not repeated.
    for (int next = shownPiece_ + 1; next <= piece; ++next) {
        if (next > 1) shownStart_ += set_->Sizes[static_cast<size_t>(next - 2)];
        shownPiece_ = next;
        const QString reading = ReadingFileText(next, set_->Count());
        status_(reading);
        lines_.Add(" " + reading);
        shell::ShowPieceProgressFor(progress_, dialogs_,
                                    "  " + QString::fromStdString(set_->Pieces[static_cast<size_t>(next - 1)]),
                                    "  " + target_, "  " + platform::FormatFileDate(QDateTime::currentDateTime()));
        progress_->setWindowTitle(kMergeTitle);
        progress_->SetRunStep({next, set_->Count(), shownStart_, set_->Sizes[static_cast<size_t>(next - 1)], set_->Size});
    }
}

void PlainJoin::ShowCheck() {
    // Both Progress and the end of Run ask for the check; the flag lets the first call through and
    // keeps the lines from being set twice.
    if (checkShown_) return;
    ShowPiecesUpTo(set_->Count());
    checkShown_ = true;
    // The rebuilt file is read back before it takes its name.
    progress_->SetLines("  " + target_, "  " + target_, "  " + platform::FormatFileDate(QDateTime::currentDateTime()));
    progress_->SetRunStep({set_->Count(), set_->Count(), 0, set_->Size, set_->Size, "check of the rebuilt file"});
}

}  // namespace merge
