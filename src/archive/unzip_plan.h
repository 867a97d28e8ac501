// The plain texts of the archive grids and of an extraction: the grid's format and
// rows, the unzip switch text and summary, and the unzip history lines.
#pragma once

#include "history.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace archive {

// One member as the control reports it.
struct MemberInfo {
    QString Name, Crc;
    int Day = 0, Month = 0, Year = 0, Hour = 0, Minute = 0, Second = 0;
    int Signature = 0, Version = 0, CompressedSize = 0, UncompressedSize = 0, Ratio = 0, Type = 0;
};

// The 11-column format string of the Unzip and Update grids.
QString ArchiveGridFormat();
// A member's row: its eleven cells joined by tabs.
QString ArchiveGridRow(const MemberInfo& member);
// "None", "Super Fast", "Fast", "Normal", "Maximum", or "" for type 0.
QString LevelName(int type);

struct UnzipOptions {
    bool RemoveFolders = false;   // "Remove": -j
    bool Freshen = false;         // "Zip52": -f
    bool NeverOverwrite = false;  // "Zip53": -n instead of -o
};
QString UnzipSwitchText(const UnzipOptions& options);
// "*.*" goes to unzip as "*", which also takes names without a dot.
QString UnzipEntries(const QString& pattern);
QStringList UnzipSummaryLines(const QString& archive, const QString& target, const QString& pattern,
                              const UnzipOptions& options);

// The unzip history up to the notes; `rows` are the grid's data rows as cells.
void AddUnzipHistory(shell::HistoryLines& lines, const QString& archive, const QString& target,
                     const QList<QStringList>& rows, const QDateTime& now);

}  // namespace archive
