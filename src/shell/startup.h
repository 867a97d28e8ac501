// The plain steps of start-up and shutdown: work folders, the settings pass, the
// sample archives, the drive table.
#pragma once

#include "app_context.h"
#include "stamina.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace shell {

// The work folders below the start-up folder, in the order they are created.
QStringList WorkFolderNames();
// Creates the missing work folders; a Temp folder made here is marked as the
// program's own.
void CreateWorkFolders(const QString& startupFolder);
// Empties Temp only when the program made it: a folder named Temp that was there
// before holds somebody else's files. A missing Temp is made (and marked) first.
void EmptyTempFolder(const QString& startupFolder);
// A file the program ships: from the start folder when it is there, else from the
// installed share folder beside the program's bin folder.
QString ShippedFile(const QString& startupFolder, const QString& name);
// The file as installed with the program: share/vantrel beside its bin folder.
QString InstalledFile(const QString& name);
// Moves the sample archives found in the start-up folder into their work folders.
void PlaceSampleArchives(const QString& startupFolder);

struct SettingDefault {
    const char* Section;
    const char* Key;
    QString Default;
};
// Every setting that start-up reads and writes back, with what a first start stores.
std::vector<SettingDefault> SettingsTable(const QString& startupFolder);
// Reads each key of the table with its default and writes the value back, so that
// after the first start every key is in the store.
void WriteBackSettings(platform::SettingsStore& store, const QString& startupFolder);

// The drive table of a mount list and its last kind-"1" root: the drives a user
// stores files on first and listed ("/" first, then the home folder's drive), the
// other mounts after them for kind look-ups; at most 32 entries.
void BuildDriveTable(const std::vector<stamina::Volume>& volumes, const QString& home,
                     std::vector<DriveEntry>& table, QString& disketteDrive);
// The kind of the table's drive holding a path, listed or not: the longest root that
// contains it, the last of equal ones; "2" for a path on no drive of the table.
char DriveKindInTable(const std::vector<DriveEntry>& table, const QString& path);
// The root of the table's drive that holds the path, or "".
QString DriveRootInTable(const std::vector<DriveEntry>& table, const QString& path);
// The status line text naming a diskette drive's format, or empty for other capacities.
QString DisketteStatusText(const QString& root, int capacityKb);

}  // namespace shell
