// The window's side of QuickSplit: its texts and names in Qt's types, numbers grouped
// as the locale groups them.
#include "quick_split.h"

#include "formats.h"
#include "plain_pieces.h"

#include <QElapsedTimer>
#include <QFile>

namespace split {
namespace {

// encodeName() gives the 8-bit form of a name that the local file system uses, and Path() reverses
// it. The two must stay a matched pair, or names outside ASCII would change on their way through
// the engine.
std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString Path(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QStringList Paths(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) list << Path(path);
    return list;
}

// Order is kept, since a piece's place in the list is its number.
std::vector<std::string> Bytes(const QStringList& paths) {
    std::vector<std::string> list;
    for (const QString& path : paths) list.push_back(Bytes(path));
    return list;
}

std::string LocaleGrouped(int64_t value) { return platform::GroupedNumber(value).toStdString(); }

}  // namespace

QString QuickBaseName(const QString& name) { return Path(stamina::QuickBaseName(Bytes(name))); }

QString QuickPieceName(const QString& base, int piece) { return Path(stamina::QuickPieceName(Bytes(base), piece)); }

int64_t QuickPieceCount(int64_t length, int64_t pieceSize) { return stamina::QuickPieceCount(length, pieceSize); }

QStringList QuickBatchLines(const QString& name, int64_t length, int count) {
    return Paths(stamina::QuickBatchLines(Bytes(name), LocaleGrouped(length), count));
}

// The script gets the length as a plain number, where the batch lines above get it as grouped
// text.
QString QuickShellScript(const QString& name, int64_t length, int count) {
    return Path(stamina::QuickShellScript(Bytes(name), length, count));
}

// Both conversions of QuickOutputs fill the struct by position. Batch, Script and Crc share one
// type, so swapping two of them would still compile and send output to the wrong file.
QuickOutputs PlanQuickOutputs(const QString& path, const QString& folder, int64_t pieceSize) {
    const stamina::QuickOutputs planned = stamina::PlanQuickOutputs(Bytes(path), Bytes(folder), pieceSize);
    return {Paths(planned.Pieces), Path(planned.Batch),   Path(planned.Script),
            Path(planned.Crc),     Paths(planned.Notes), Paths(planned.Foreign), planned.SourceAmongPieces};
}

int QuickSplitFile(const QString& path, const QuickOutputs& outputs, int64_t pieceSize, int& count,
                   const std::function<bool(int)>& progress) {
    const stamina::QuickOutputs planned{Bytes(outputs.Pieces), Bytes(outputs.Batch),   Bytes(outputs.Script),
                                        Bytes(outputs.Crc),    Bytes(outputs.Notes),   Bytes(outputs.Foreign),
                                        outputs.SourceAmongPieces};
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    // The progress bar and the window's events, a few times a second.
    bool stopped = false;
    const stamina::Failure result = stamina::QuickSplitFile(Bytes(path), planned, pieceSize, LocaleGrouped, count,
                                               [&](int64_t done, int64_t length) {
                                                   // Between two reports the last answer stands, so a
                                                   // stop is noticed at the first callback at least 15
                                                   // ms after the previous report.
                                                   if (progress && sinceProgress.elapsed() >= 15) {
                                                       // Multiplying first keeps the integer division
                                                       // useful: 50 of 200 bytes gives 5000 / 200 = 25,
                                                       // while 50 / 200 would give 0.
                                                       stopped = !progress(static_cast<int>(done * 100 / length));
                                                       sinceProgress.restart();
                                                   }
                                                   return stopped ? 1 : 0;
                                               });
    // The engine reports a stop as a failure like any other; the flag tells the user's stop (5)
    // from a real error (4).
    if (result.Failed()) return stopped ? 5 : 4;
    // The time limit may have skipped the last callback, so the full bar is reported here. The
    // answer is ignored because nothing is left to stop.
    if (progress) progress(100);
    return 0;
}

}  // namespace split
