// The plain texts and numbers of planning and logging a split.
#pragma once

#include "history.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace split {

// The name up to its last "."; a name without one is its own base.
QString SplitBaseName(const QString& name);
// folder (ending in "/") + base + ".001", ".012", ...
QString PiecePath(const QString& folder, const QString& base, int piece);
// folder + base + ".r01", ".r12", ...
QString RecoveryPath(const QString& folder, const QString& base, int number);

// Both names lead to one file (links followed); false when either is missing.
bool SameFile(const QString& a, const QString& b);

// "movie.008 - movie.032, movie.040": the names of ascending piece numbers, each run
// of consecutive numbers shortened to its first and last name.
QString PieceListText(const QString& base, const std::vector<int>& pieces);
// The same for recovery pieces: "movie.r03 - movie.r05".
QString RecoveryListText(const QString& base, const std::vector<int>& numbers);

// An entry of the piece-size menu.
struct MenuSize {
    QString Text;
    int64_t Bytes;
};
// A piece of `pieceSize` bytes fits on a disk with `freeBytes` free (exactly as
// much counts as fitting).
inline bool FitsOnDisk(int64_t freeBytes, int64_t pieceSize) { return freeBytes >= pieceSize; }

// The diskette-size menu: "  720K    3.5\"  Diskette" and the two larger formats.
std::vector<MenuSize> DisketteSizes();
// The media below the diskettes in that menu, smallest first: "100 MB" ... "25 GB (BD)".
std::vector<MenuSize> MediaSizes();

// The status of a file that needs more than 99 pieces: the refusal and the smallest
// menu size that cuts `fileSize` bytes into few enough.
QString TooManyPiecesText(int64_t fileSize);

// What "Equal pieces..." makes of the count typed for a file of `fileSize` bytes:
// the piece size, or 0 and why the count is refused.
struct EqualPieces {
    int64_t Bytes = 0;
    QString Refusal{};
};
EqualPieces EqualPiecesSize(int64_t fileSize, const QString& countText);

// Why a typed piece size is refused (not a size, or larger than a header holds) and
// which size stays.
QString SizeRefusalText(const QString& typed, int64_t kept);

// Baud options "1" 28.8, "2" 33.6, "3" 56.0 Kbps (anything else counts as 28.8).
int BytesPerSecond(int baudOption);
// Seconds to send one piece, rounded half to even.
int64_t TransferSeconds(int64_t pieceBytes, int baudOption);
// "Transfer time for 1 split file: 6 min  45 sec".
QString TransferTimeText(int64_t seconds);

// How many of the eight diskette pictures a piece count shows, and the "+".
struct PieceGauge {
    int Pictures = 0;
    bool Plus = false;
};
PieceGauge GaugeFor(int pieceCount);

// What the split history header shows of the split.
struct SplitSummary {
    QString SourcePath, TypeText, SizeText, ModifiedText, AttributeText, Crc32Text;
    QString TargetFolder, BaseName, CountLabel, TypedSize;
    bool ReplaceWarning = false;
    int RecoveryPieces = 0;
};
// The lines its history header and its printed summary share; the printed one sets
// the file's lines apart from the target's by a blank line.
QStringList SplitSummaryLines(const SplitSummary& split, bool printed);
// Lines 1 to the end of the header, from an empty log.
void AddSplitHeader(shell::HistoryLines& lines, const SplitSummary& split, const QDateTime& now);

// What the log says of one written piece.
struct PieceRecord {
    int Piece = 0, Count = 0;
    bool Recovery = false;       // Piece and Count number the recovery pieces
    QString Path{};
    bool InfoRead = false;       // the piece's record could be read
    int64_t Size = 0;
    double Date = 0;             // days since 1899-12-30
    bool Diskette = false;       // the diskette flow adds the volume and slack lines
    QString Serial{}, VolumeName{};
    bool SlackCleaned = false;
};
void AddPieceLines(shell::HistoryLines& lines, const PieceRecord& piece);

// The long date, a blank and the long time of a record's date.
QString LongDateTime(double days);

}  // namespace split
