// Checks that a split set rebuilds an original file: the set is joined into a
// temporary file with the merge's piece loops and the two CRC-32 values compared.
#pragma once

#include "app_context.h"
#include "dialogs.h"
#include "piece_loops.h"

#include <QString>

#include <functional>

namespace merge {

struct CompareOutcome {
    QString OriginalCrc;   // for the tab's CRC32 box; untouched when the compare stopped early
    QString Result;        // "CRC32 values are ..." or empty
    bool Compared = false;
};

class CompareRunner {
public:
    CompareRunner(shell::AppContext& context, shell::Dialogs& dialogs, std::function<void(const QString&)> status,
                  MergePrompt diskette);
    CompareOutcome Run(const QString& original, const QString& piece);
    // StartupFolder + "/Temp/Vantrel.Tmp".
    QString TempFile() const;

private:
    shell::AppContext& context_;
    shell::Dialogs& dialogs_;
    std::function<void(const QString&)> status_;
    MergePrompt diskette_;
};

}  // namespace merge
