// Where the control may write, and the folders it makes there.
#pragma once

#include <QString>

namespace corvzip {

// The platform's drive types: 0 unknown, 2 removable, 3 fixed, 4 remote, 5 optical,
// 6 RAM disk.
int DriveTypeOf(const QString& path);
// "removable Disk", "fixed Hard Disk", ...; "<unavailable>" for unknown or short paths.
QString DriveTypeName(const QString& path);
// Fixed, remote and RAM-disk folders are accepted; unknown, removable and optical
// ones, and paths of two characters or fewer, are not.
bool IsAcceptedDestination(const QString& path);
// Creates every missing level of a folder path ending in "/"; true when it then
// exists as a folder.
bool MakeFolderChain(const QString& path);

// The private per-user work folder (mode 0700) under the temporary directory.
QString WorkFolder();
// Makes the work folder, or checks the existing one is ours, private and not a link.
bool EnsureWorkFolder(const QString& folder);
// True when both programs are regular executable files.
bool ProgramsSound(const QString& zip, const QString& unzip);

}  // namespace corvzip
