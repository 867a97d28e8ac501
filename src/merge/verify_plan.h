// The rows of the Merge verify window: every piece of a set checked against the
// first one for presence, header, name and date.
#pragma once

#include "merge_plan.h"
#include "stamina.h"

#include <QString>
#include <QStringList>

#include <optional>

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

}  // namespace merge
