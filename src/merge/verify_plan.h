// The rows of the Merge verify window: every piece of a set checked against the
// first one for presence, header, name and date.
#pragma once

#include <QString>
#include <QStringList>

namespace merge {

// The grid's format string: five columns, "<" left and "^" centred.
QString VerifyFormatString();
// Data rows, five cells joined by tabs. `path` is the selected piece, `name` its name
// as shown; the set is the run of pieces with the same base. On a disk the merge asks
// for one piece at a time (`onDiskette`), the other pieces are not looked for.
QStringList VerifyRows(const QString& path, const QString& name, bool onDiskette);

}  // namespace merge
