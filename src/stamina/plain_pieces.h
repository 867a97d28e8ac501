// QuickSplit: plain pieces without headers, and beside them a DOS batch file and a
// POSIX shell script that join them back. Names and texts are UTF-8 byte strings.
#pragma once

#include "stamina.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stamina {

// The name up to its first "." (the whole name without one).
std::string QuickBaseName(const std::string& name);
// ".001" .. ".999" after the base name.
std::string QuickPieceName(const std::string& base, int piece);
// The piece count for a piece size: 0 for a size below 1.
int64_t QuickPieceCount(int64_t length, int64_t pieceSize);
// The batch file's lines for `count` pieces of the file `name`, whose length is given
// as the caller shows numbers ("1,234,567").
std::vector<std::string> QuickBatchLines(const std::string& name, const std::string& groupedLength, int count);
// The shell script that rebuilds the file with cat, run from any folder.
std::string QuickShellScript(const std::string& name, int64_t length, int count);
// "1,234,567": the digits in groups of three with `separator` between them.
std::string GroupDigits(int64_t value, const std::string& separator);

// Where a QuickSplit of the file at `path` writes in `folder` (ending in "/"), given
// what is there already. Files an earlier QuickSplit of the same file wrote are
// replaced; a batch file, script or checksum file of that name that it did not write
// is kept and the new one takes a free name beside it.
struct QuickOutputs {
    std::vector<std::string> Pieces;    // full paths, in order
    std::string Batch, Script;          // full paths
    std::string Crc;                    // full path of the checksum file, base + ".crc"
    std::vector<std::string> Notes;     // one line for each of those three that took another name
    std::vector<std::string> Foreign;   // existing files at piece names that no earlier QuickSplit of this file wrote
    bool SourceAmongPieces = false;
};
QuickOutputs PlanQuickOutputs(const std::string& path, const std::string& folder, int64_t pieceSize);

// Writes the pieces, the batch file, the shell script and last the checksum file
// (CrcSideFileText, with the CRC-32 summed while the pieces are copied) where
// `outputs` says; the batch file shows the length as `grouped` writes it. `progress` hears the bytes
// copied and the file's length; a nonzero return stops the work (kOperationAborted).
// Each file is written under a new name and renamed into place, so a link planted at
// a name is replaced, never followed, and a stopped or failed piece leaves nothing
// under its name. The failure names its file (also when the file no longer has as
// many pieces); `count` is the number of pieces written.
Failure QuickSplitFile(const std::string& path, const QuickOutputs& outputs, int64_t pieceSize,
                       const std::function<std::string(int64_t)>& grouped, int& count, const CrcProgress& progress);

}  // namespace stamina
