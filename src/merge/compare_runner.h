// Checks that a split set rebuilds an original file: the set is joined into a
// temporary file with the merge's piece loops and the two CRC-32 values compared.
// Another tool's plain set is only read: its pieces are the file's bytes.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "piece_loops.h"
#include "plain_set.h"

#include <QString>

#include <functional>

namespace merge {

struct CompareOutcome {
    QString OriginalCrc;   // for the tab's CRC32 box; untouched when the compare stopped early
    QString Result;        // "CRC32 values are ..." or empty
    bool Compared = false;
};

// What the piece chosen for a compare belongs to: one of our sets, another tool's
// plain set (then filled in), neither, or a plain set the engine refused (a gap, a
// piece of the wrong size: `why` tells which).
enum class ComparedSet { Ours, Plain, Invalid, Broken };
ComparedSet SetOfPiece(const QString& piece, stamina::PlainSet& plain, stamina::Failure& why);

class CompareRunner {
public:
    CompareRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                  MergePrompt diskette);
    CompareOutcome Run(const QString& original, const QString& piece);
    // StartupFolder + "/Temp/Vantrel.Tmp".
    QString TempFile() const;

private:
    CompareOutcome ComparePlain(const QString& original, const stamina::PlainSet& set);

    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    MergePrompt diskette_;
};

}  // namespace merge
