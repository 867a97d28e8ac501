#include "plain_join.h"

#include "formats.h"
#include "piece_loops.h"

#include <QApplication>
#include <QDateTime>

namespace merge {

bool FindPlainSetOf(const QString& piece, FoundPlainSet& found) {
    found = {};
    if (stamina::FindPlainSet(piece.toStdString(), found.Set) != 0) {
        if (stamina::LastErrorCode() == stamina::kNotAPieceSet) return false;
        found.SetProblem = shell::StaminaFailureText();
        return true;
    }
    if (stamina::FindSideFiles(found.Set, found.Sides) != 0) {
        found.SideProblem = shell::StaminaFailureText();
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

int PlainJoin::Run(const FoundPlainSet& found, const QString& target, stamina::PlainCheck& check) {
    set_ = &found.Set;
    target_ = target;
    piece_ = 0;
    EnterPiece(1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = stamina::JoinPlainSet([this](int64_t done, int64_t) { return Progress(done); }, found.Set,
                                             found.Sides, target.toStdString(), check);
    QApplication::restoreOverrideCursor();
    // A set of empty pieces reports no bytes: the log still names every piece.
    if (result == 0) EnterCheck();
    progress_.reset();
    return result;
}

// The library hears the bytes written and then read back: twice the set's size.
int PlainJoin::Progress(int64_t done) {
    if (done >= set_->Size) {
        EnterCheck();
        return progress_->Progress(done - set_->Size, set_->Size);
    }
    while (done >= pieceStart_ + set_->Sizes[static_cast<size_t>(piece_ - 1)]) EnterPiece(piece_ + 1);
    return progress_->Progress(done - pieceStart_, set_->Sizes[static_cast<size_t>(piece_ - 1)]);
}

void PlainJoin::EnterPiece(int piece) {
    if (piece > 1) pieceStart_ += set_->Sizes[static_cast<size_t>(piece - 2)];
    piece_ = piece;
    const QString reading = ReadingFileText(piece, set_->Count());
    status_(reading);
    lines_.Add(" " + reading);
    shell::ShowPieceProgressFor(progress_, dialogs_, "  " + QString::fromStdString(set_->Pieces[static_cast<size_t>(piece - 1)]),
                                "  " + target_, "  " + platform::FormatFileDate(QDateTime::currentDateTime()));
    progress_->setWindowTitle(kMergeTitle);
    progress_->SetRunStep({piece, set_->Count(), pieceStart_, set_->Sizes[static_cast<size_t>(piece - 1)], set_->Size});
    QApplication::processEvents();
}

void PlainJoin::EnterCheck() {
    if (piece_ > set_->Count()) return;
    while (piece_ < set_->Count()) EnterPiece(piece_ + 1);
    piece_ = set_->Count() + 1;
    // The rebuilt file is read back before it takes its name.
    progress_->SetLines("  " + target_, "  " + target_, "  " + platform::FormatFileDate(QDateTime::currentDateTime()));
    progress_->SetRunStep({set_->Count(), set_->Count(), 0, set_->Size, set_->Size, "check of the rebuilt file"});
    QApplication::processEvents();
}

}  // namespace merge
