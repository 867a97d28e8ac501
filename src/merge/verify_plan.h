// The rows of the Merge verify window: every piece of a set checked against the
// first one for presence, header, name and date.
#pragma once

#include "merge_plan.h"

#include <QString>
#include <QStringList>

namespace merge {

// The grid's format string: five columns, "<" left and "^" centred.
QString VerifyFormatString();
// Data rows, five cells joined by tabs. `path` is the selected piece, `name` its name
// as shown; the set is the run of pieces with the same base. On a real diskette the
// other pieces are on other disks and not looked for. A stick or network folder may
// hold the whole set: when it holds any other piece, every piece is looked for;
// when it holds only the first, the others count as on other disks.
QStringList VerifyRows(const QString& path, const QString& name, PieceReach reach);

}  // namespace merge
