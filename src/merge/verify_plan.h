// The rows of the Merge verify window: every piece of a set checked against the
// first one for presence, header, name and date.
#pragma once

#include "merge_plan.h"

#include <QString>
#include <QStringList>

namespace merge {

// The grid's format string: five columns, "<" left and "^" centred.
QString VerifyFormatString();
// Data rows, five cells joined by tabs: stamina::CheckPieceSet's rows as the grid shows
// them. `path` is the selected piece, `name` its name as shown.
QStringList VerifyRows(const QString& path, const QString& name, PieceReach reach);

}  // namespace merge
