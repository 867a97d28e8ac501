// The rows of the Merge verify window: every piece of a set checked against the
// first one for presence, header, name and date.
#pragma once

#include "merge_plan.h"
#include "plain_set.h"
#include "stamina.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace merge {

// The grid's format string: five columns, "<" left and "^" centred.
QString VerifyFormatString();
// Data rows, five cells joined by tabs: stamina::CheckPieceSet's rows as the grid shows
// them. `path` is the selected piece, `name` its name as shown.
QStringList VerifyRows(const QString& path, const QString& name, PieceReach reach);

// Whether the set of `path` is checked against its recovery pieces: it has some, and
// its pieces are at hand rather than one to a disk.
bool VerifiesWithRecovery(const QString& path, PieceReach reach);
// The rows of such a set, its data read too: the pieces as VerifyRows shows them
// (with what their data showed), a row for each recovery piece ("R1 of 3"), the
// error count and the verdict. `path` may be a recovery piece standing in for a lost
// first piece. nullopt when `progress` stopped the reading.
std::optional<QStringList> RecoveryVerifyRows(const QString& path, const QString& name, PieceReach reach,
                                              const stamina::CrcProgress& progress);

// Whether `path` is a piece of another tool's plain set, also of one with a gap or a
// piece of the wrong size: the window then lists that set's pieces and their sizes.
bool VerifiesPlainSet(const QString& path);
// The grid's format string for such a set: the pieces carry sizes, no dates.
QString PlainVerifyFormatString();
// Reads a plain set's data against its side files (stamina::CheckPlainSet's result).
using PlainSetReader = std::function<stamina::Failure(
    const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides, stamina::PlainCheck& check)>;
// The rows of a plain set: each piece with its position, its size and what the side
// files say of it (the first row also with the name it rebuilds), the error count and
// the verdict of the whole. `read` is called only when the set has side files. A gap
// or a piece of the wrong size shows in that piece's row, with no verdict. nullopt when
// the reading was stopped.
std::optional<QStringList> PlainVerifyRows(const QString& path, const QString& name, const PlainSetReader& read);

}  // namespace merge
