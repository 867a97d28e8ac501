/*
 * Formats byte counts and durations and joins them into a progress line, whose speed and time left
 * appear only after a second of measured movement.
 */
#include "run_line.h"

#include <QStringList>

#include <array>
#include <cmath>

namespace shell {
namespace {

// Below this a speed is mostly start-up noise.
constexpr int64_t kSteadyMs = 1000;

}  // namespace

QString DecimalSize(int64_t bytes) {
    if (bytes < 1000) return QString::number(bytes) + " B";
    static constexpr std::array<const char*, 6> kUnits{"kB", "MB", "GB", "TB", "PB", "EB"};
    // The first division matches unit 0 being kB: 1234567 becomes 1234.567, then 1.234567 with
    // unit 1, shown as 1.2 MB.
    double value = static_cast<double>(bytes) / 1000;
    size_t unit = 0;
    // Rounded to one decimal, 999.96 kB reads 1.0 MB rather than 1000.0 kB.
    while (unit + 1 < kUnits.size() && value >= 999.95) {
        value /= 1000;
        ++unit;
    }
    return QString::number(value, 'f', 1) + " " + kUnits[unit];
}

QString DurationText(int64_t seconds) {
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const QString ss = QString::number(s).rightJustified(2, '0');
    if (h == 0) return QString::number(m) + ":" + ss;
    return QString::number(h) + ":" + QString::number(m).rightJustified(2, '0') + ":" + ss;
}

QString RunLineText(int piece, int count, int64_t done, int64_t total, int64_t movedBytes, int64_t elapsedMs) {
    // Piece 0: the run goes through all of its pieces at once.
    return RunLineText(piece == 0 ? "all " + QString::number(count) + " pieces"
                                  : "piece " + QString::number(piece) + " of " + QString::number(count),
                       done, total, movedBytes, elapsedMs);
}

QString RunLineText(const QString& what, int64_t done, int64_t total, int64_t movedBytes, int64_t elapsedMs) {
    QStringList parts{what, DecimalSize(done) + " of " + DecimalSize(total)};
    // Requiring moved bytes above zero also keeps the division by perSecond below defined.
    if (elapsedMs >= kSteadyMs && movedBytes > 0) {
        const double perSecond = static_cast<double>(movedBytes) * 1000 / static_cast<double>(elapsedMs);
        parts << DecimalSize(static_cast<int64_t>(perSecond)) + "/s";
        // A done count past the total leaves 0, not a negative time.
        const int64_t left = total > done ? total - done : 0;
        // Rounded up, so 0:00 appears only when nothing is left: 2.8 GB at 210 MB/s is 13.3
        // seconds and reads 0:14.
        parts << DurationText(static_cast<int64_t>(std::ceil(static_cast<double>(left) / perSecond))) + " left";
    }
    return parts.join(QString::fromUtf8(" \u00b7 "));
}

}  // namespace shell
