// Reading a piece's whole header, and checking a split set piece by piece: the
// Verify window and the command line share these.
#pragma once

#include "stamina.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stamina {

// Everything a piece's header holds.
struct PieceInfo {
    SplitHeader Record{};       // Record.Reserved0 is the format version
    int64_t OriginalSize = 0, DataOffset = 0, DataLength = 0, PieceSize = 0;
    uint32_t DataCrc = 0, WholeCrc = 0;
};
Failure ReadPieceInfo(const std::string& path, PieceInfo& out);   // none for a valid piece

// "YYYY-MM-DD HH:MM:SS" of a header date; empty outside the years records carry.
std::string IsoDate(double days);

// Reads a piece whole: that it is piece `number` of the same set as `first`, holds all
// of its data and its data passes its CRC-32; else kPieceOutOfOrder,
// kPieceFromAnotherSet, kPieceTruncated, kPieceDamaged or why it could not be read.
Failure CheckPieceData(const CrcProgress& progress, const std::string& path, const PieceInfo& first, int number);

// How the pieces of a set are reached, by the kind of the drive their folder is on.
enum class PieceReach {
    Direct,      // kinds '3', '5', '6': every piece read straight from its folder
    Removable,   // kinds '0', '2', '4': asked for one by one; the folder may hold the whole set
    Diskette,    // kind '1': asked for one by one, one piece per disk
};
PieceReach ReachOf(char driveKind);

// One piece of a set as its headers show it against the first piece's.
struct SetCheckRow {
    std::string Name;           // as shown: the first piece's shown name with this extension
    std::string Path;
    bool HasHeader = false;     // Number, Count, OriginalName and Date come from it
    int Number = 0, Count = 0;
    std::string OriginalName;
    double Date = 0;
    // Empty, or what was found: "File not found", "Not a Vantrels file header", "Date
    // mismatch", "File name mismatch" (which wins over the date), or "File is on
    // diskette", which is no error.
    std::string Message;
    int Errors = 0;             // the date and the name count apart: 0 to 2
};

struct SetCheck {
    bool FirstIsPiece = false;  // path names a ".001" with a valid header; else no rows
    std::vector<SetCheckRow> Rows;   // the first piece first
    int Errors = 0;
};

// The set of the first piece `path` (shown as `name`): the pieces with the same base.
// On a real diskette the other pieces are on other disks and not looked for. A stick
// or network folder may hold the whole set: when it holds any other piece, every piece
// is looked for; when it holds only the first, the others count as on other disks.
// Headers only: the pieces' data is CheckPieceData's.
SetCheck CheckPieceSet(const std::string& path, const std::string& name, PieceReach reach);

}  // namespace stamina
