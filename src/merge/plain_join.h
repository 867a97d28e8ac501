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
    // 0, or -1 with the library's error (an abort for Cancel); the target stays as it
    // was unless every piece joined and every checksum matched.
    int Run(const FoundPlainSet& found, const QString& target, stamina::PlainCheck& check);

private:
    int Progress(int64_t done);
    void EnterPiece(int piece);
    void EnterCheck();

    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    shell::HistoryLines& lines_;
    std::unique_ptr<shell::frmAVI> progress_;
    const stamina::PlainSet* set_ = nullptr;
    QString target_;
    int piece_ = 0;            // the piece being joined, from 1; past the last while checking
    int64_t pieceStart_ = 0;   // where it starts in the rebuilt file
};

}  // namespace merge
