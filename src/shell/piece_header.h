// The texts of a piece's header as the windows show them; the piece header window,
// the search and the merge read pieces through these.
#pragma once

#include "stamina.h"

#include <QString>

namespace shell {

// Reads a piece's header; false for anything that is not a valid piece.
bool ReadSplitHeader(const QString& path, stamina::SplitHeader& header);
// True when the file carries a valid piece header.
bool IsSplitPiece(const QString& path);
// The header's date counts from 1980 up to 2108 (see CheckDateValid).
bool IsValidHeaderDate(double date);
// "2 of 5".
QString PiecePosition(const stamina::SplitHeader& header);
// The original name without its padding.
QString OriginalName(const stamina::SplitHeader& header);
// Long date and long time (Header window), or "<Unknown>".
QString HeaderDateLong(const stamina::SplitHeader& header);
// The general date form (Merge and Verify windows), or "<Unknown>".
QString HeaderDateGeneral(const stamina::SplitHeader& header);
QString HeaderDateGeneral(double date);

}  // namespace shell
