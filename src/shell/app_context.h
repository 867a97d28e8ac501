// Values the windows of the program share, owned by the main window.
#pragma once

#include "history.h"
#include "recent_list.h"
#include "settings.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

namespace shell {

struct DriveEntry {
    QString Root;       // mount point ending in "/"
    char Kind = '0';    // DriveKind "0".."6"
    bool Listed = true; // shown by the drive lists; else there for kind look-ups only

    bool operator==(const DriveEntry&) const = default;
};

// Which tab's file the file commands act on: the last of Split and Merge selected.
enum class FileSide { Split, Merge };

struct AppContext {
    // The folder the program was started in; the work folders live below it.
    QString StartupFolder;
    // Preselected by the next folder browser of the split tab and of QuickSplit.
    QString LastBrowseFolder;
    // Built at start-up and again whenever the mount table changes; at most 32
    // entries, the listed ones first. Never held across a wait for events.
    std::vector<DriveEntry> DriveTable;
    // The last kind-"1" root of the table, or empty.
    QString DisketteDrive;
    std::unique_ptr<platform::SettingsStore> Settings;
    // The history-file index, loaded by the deferred start-up step.
    HistoryIndex History;
    // The recent-entry lists, loaded by the deferred start-up step.
    std::unique_ptr<RecentLists> Recent;

    // The text the error window shows.
    QString ErrorMessage;
    // "y" or "n": the answer of the File replace and summary windows.
    QString ReplaceAnswer;
    // The running job's stop: the Cancel of its progress window and Exit ask for it, the
    // engine's progress callbacks poll it from the worker thread. BeginRun makes a new
    // one for each run.
    std::stop_source RunStop;
    // Set with RunStop, for the texts that tell of a cancel.
    bool AbortRequested = false;
    FileSide ActiveFileSide = FileSide::Split;
    // The file the Header and Verify windows show, and its name as the tab shows it.
    QString HeaderFilePath, HeaderFileName;
    // The piece size in bytes the next split, its piece count and the search use.
    int64_t AppliedPieceSize = 0;
    // The archive run going on: 'z' zip, 'u' unzip, 'x' update, 'c' one that failed.
    QChar OperationKind = ' ';
    // The result code of the archive control's last call: 0 a normal end, -1 none.
    int ArchiveCode = -1;
};

}  // namespace shell
