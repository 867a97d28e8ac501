// QuickSplit: plain pieces without headers on a fixed drive, and beside them a DOS
// batch file and a POSIX shell script that join them back. The work is the engine's
// (plain_pieces.h); these are its forms in Qt's types, numbers grouped by the locale.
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

// Where a QuickSplit of the file at `path` writes in `folder` (ending in "/"), given
// what is there already. Files an earlier QuickSplit of the same file wrote are replaced;
// a batch file, script or checksum file of that name that it did not write is kept and
// the new one takes a free name beside it.
struct QuickOutputs {
    QStringList Pieces;          // full paths, in order
    QString Batch, Script;       // full paths
    QString Crc;                 // full path of the checksum file
    QStringList Notes;           // one line for each of those three that took another name
    QStringList Foreign;         // existing files at piece names that no earlier QuickSplit of this file wrote
    bool SourceAmongPieces = false;
};
QuickOutputs PlanQuickOutputs(const QString& path, const QString& folder, int64_t pieceSize);

// Writes the pieces, the batch file, the shell script and the checksum file where `outputs` says;
// `progress` gets the percentage copied and returns false to stop: the piece being
// written is dropped, the ones before it stay. Each file is written under a new name
// and renamed into place, so a link planted at a name is replaced, never followed. 0
// on success, 4 on a failure (also when the file no longer has as many pieces), 5
// when stopped; `count` is the number of pieces written.
int QuickSplitFile(const QString& path, const QuickOutputs& outputs, int64_t pieceSize, int& count,
                   const std::function<bool(int percent)>& progress);

}  // namespace split
