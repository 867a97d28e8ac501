// The whole-run line of the piece progress window:
// "piece 3 of 32 · 1.2 GB of 4.0 GB · 210 MB/s · 0:14 left".
#pragma once

#include <QString>

#include <cstdint>

namespace shell {

// Where a piece stands in its run: which of how many (0: all of them at once), the
// bytes of the original before it and in it, and the run's total.
struct RunStep {
    int Piece = 0, Count = 0;
    int64_t DoneBefore = 0, PieceBytes = 0, Total = 0;
    // What the step writes when it is not "piece 3 of 32": "2 recovery pieces".
    QString What{};
};

// Bytes in decimal units with one decimal: "512 B", "1.2 GB".
QString DecimalSize(int64_t bytes);
// "0:14", "12:05", "1:02:03".
QString DurationText(int64_t seconds);
// The line for `done` bytes of the run; `movedBytes` of them went by in `elapsedMs`,
// which gives the speed and the time left once there is enough to go on.
QString RunLineText(int piece, int count, int64_t done, int64_t total, int64_t movedBytes, int64_t elapsedMs);
// The same line opening with `what` instead of the piece.
QString RunLineText(const QString& what, int64_t done, int64_t total, int64_t movedBytes, int64_t elapsedMs);

}  // namespace shell
