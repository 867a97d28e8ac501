// QuickSplit: plain pieces without headers on a fixed drive, and beside them a DOS
// batch file and a POSIX shell script that join them back.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace split {

// The name up to its first "." (the whole name without one).
QString QuickBaseName(const QString& name);
// ".001" .. ".999" after the base name.
QString QuickPieceName(const QString& base, int piece);
// The piece count for a piece size: 0 for a size below 1.
int64_t QuickPieceCount(int64_t length, int64_t pieceSize);
// The batch file's lines for `count` pieces of the file `name` of `length` bytes.
QStringList QuickBatchLines(const QString& name, int64_t length, int count);
// The shell script that rebuilds the file with cat, run from any folder.
QString QuickShellScript(const QString& name, int64_t length, int count);

// Writes the pieces, the batch file and the shell script into `folder` (ending in
// "/"); `progress` gets the percentage copied. 0 on success, 4 on a failure; `count`
// is the number of pieces written.
int QuickSplitFile(const QString& path, const QString& folder, int64_t pieceSize, int& count,
                   const std::function<void(int percent)>& progress);

}  // namespace split
