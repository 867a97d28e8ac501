// The plain texts of a zip run: the list entries, the switch text, the summary lines,
// the single files' places in the scratch folder, and the zip history lines.
#pragma once

#include "history.h"
#include "settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace archive {

inline const QString kDirectoryOnly = "(Directory only)";
inline const QString kWithSubfolders = "(Include sub directories)";

// "folder/   (Directory only)" or "folder/   (Include sub directories)".
QString FolderEntry(const QString& folder, bool withSubfolders);

// The archive options a zip run reads when it starts.
struct ZipOptions {
    QString Level = "6";   // "ZipO6"
    bool System = true;    // "ZipO3": -S
    bool Store = false;    // "ZipO4": -0
    bool NoFolders = false;   // "Zip50": -D
    bool Freshen = false;     // "Zip51": -f
};
ZipOptions ReadZipOptions(platform::SettingsStore& settings);
// "-6 -S" with the defaults; no level switch for a level outside 1 to 9.
QString ZipSwitchText(const ZipOptions& options);
// The single files' switch text: the level, "-R -S".
QString SingleFileSwitches(const QString& level);
// The switch text for an entry: "-R" moved to the end for a folder with its
// subfolders, taken out for a folder alone, unchanged for other entries.
QString SwitchesForEntry(const QString& switches, const QString& entry);
// The folder of a folder entry, or "" for a single file or a description line.
QString EntryFolder(const QString& entry);
// A single file entry: not a folder and not a description line (leading tab).
bool IsSingleFile(const QString& entry);
// The pattern as zip gets it: no double quotes, no blanks around it.
QString CleanPattern(const QString& pattern);

// The summary window's lines.
QStringList ZipSummaryLines(const QString& archive, bool exists, const QStringList& entries, const QString& pattern,
                            const ZipOptions& options);

// The Update tab's summary lines.
QStringList UpdateSummaryLines(const QString& archive, const QString& entry, const QString& pattern,
                               const ZipOptions& options);
// The texts of fix ("-F") and force fix ("-FF").
struct RepairTexts {
    QString NoArchive, Missing, FirstLine, Caption, ContinueTip, CancelTip, Status, Switch;
};
RepairTexts RepairTextsFor(bool force);
QStringList RepairSummaryLines(const RepairTexts& texts, const QString& archive);

// Where a single file goes below the scratch folder: its folder without the leading
// "/" and without the trailing one ("" for a file in "/").
QString ScratchFolderOf(const QString& filePath);

// The zip history file's lines up to the notes.
void AddZipHistory(shell::HistoryLines& lines, const QStringList& entries, const QString& targetFolder,
                   const QString& archiveName, const QDateTime& now);

}  // namespace archive
