// Piece sets other tools make (pieces without our header): found from a piece for the
// Merge tab, and joined with the piece progress window.
#pragma once

#include "dialogs.h"
#include "history.h"
#include "plain_set.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace merge {

// A plain set beside a piece, with the checksum files found beside it.
struct FoundPlainSet {
    stamina::PlainSet Set;
    std::vector<stamina::SideFile> Sides;
    // Why the pieces cannot be joined (a gap, a piece of the wrong size), naming the piece.
    QString SetProblem;
    // Why the checksum files cannot be used, naming the file; the pieces may be fine.
    QString SideProblem;
    QString Problem() const { return SetProblem.isEmpty() ? SideProblem : SetProblem; }
};

// The plain set `piece` belongs to; false when it is no plain piece with siblings.
bool FindPlainSetOf(const QString& piece, FoundPlainSet& found);
// The header label's text: "Plain piece set: 3 pieces, no headers".
QString PlainSetLabel(int count);
// The name to rebuild the set's file under.
QString PlainSetTargetName(const FoundPlainSet& found);

// Joins a plain set in one pass of the library, shown piece by piece as the joins of
// our own sets are: the status line, the window's lines and run line, and a history
// line for every piece.
class PlainJoin {
public:
    PlainJoin(shell::Dialogs& dialogs, std::function<void(const QString&)> status, shell::HistoryLines& lines);
    // The join runs on a worker thread. No failure, or the library's (an abort for
    // Cancel); the target stays as it was unless every piece joined and every checksum
    // matched.
    stamina::Failure Run(const FoundPlainSet& found, const QString& target, stamina::PlainCheck& check);

private:
    // On the worker: which piece the bytes heard are in; the window hears of each new one.
    int Progress(int64_t done);
    // On the window's thread: the pieces up to `piece` shown, then the check.
    void ShowPiecesUpTo(int piece);
    void ShowCheck();

    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    shell::HistoryLines& lines_;
    std::unique_ptr<shell::frmAVI> progress_;
    const stamina::PlainSet* set_ = nullptr;
    QString target_;
    // The worker's: the piece being joined (from 1) and where it starts in the rebuilt
    // file; whether the check has begun.
    int piece_ = 0;
    int64_t pieceStart_ = 0;
    bool checking_ = false;
    // The window's: the piece shown and where it starts; whether the check is shown.
    int shownPiece_ = 0;
    int64_t shownStart_ = 0;
    bool checkShown_ = false;
};

}  // namespace merge
