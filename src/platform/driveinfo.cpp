/*
 * Holds the figures of one drive, queried from the system and kept until the next query. Setting
 * the drive leads to Refresh, which clears the volume data first and fills them in only as far as
 * the queries succeed. ReadSpace serves both Refresh and the two getters of free space, so a call
 * to either getter also renews the total.
 */
#include "driveinfo.h"

#include "formats.h"
#include "stamina.h"

#include <QDir>

#include <sys/statvfs.h>

namespace platform {
namespace {

// The drive type code of a root: 1 when it does not exist, else from its drive kind
// (diskette and other removable drives alike are "removable").
uint32_t DriveTypeOf(const QString& root) {
    if (!QDir(root).exists()) return 1;
    switch (stamina::DriveKindOf(root.toStdString())) {
    case '1': case '2': return 2;
    case '3': return 3;
    case '4': return 4;
    case '5': return 5;
    case '6': return 6;
    default: return 0;
    }
}

}  // namespace

CDriveInfo::CDriveInfo() {
    const std::string current = QDir::currentPath().toStdString();
    std::string root = "/";
    // The longest root that begins the current folder wins: with / and /home/ mounted, /home/x
    // gives /home/. The / set above stays when none fits.
    for (const auto& v : stamina::MountedVolumes())
        if ((current + "/").rfind(v.Root, 0) == 0 && v.Root.size() >= root.size()) root = v.Root;
    SetDrive(QString::fromStdString(root));
}

void CDriveInfo::SetDrive(const QString& drive) {
    drive_ = drive.endsWith('/') ? drive : drive + "/";
    Refresh();
}

bool CDriveInfo::SetLabel(const QString&) { return false; }

bool CDriveInfo::ReadSpace() {
    total_ = free_ = available_ = 0;
    struct statvfs vfs {};
    if (::statvfs(drive_.toStdString().c_str(), &vfs) != 0) return false;
    // statvfs counts blocks in units of f_frsize, which may differ from f_bsize.
    const auto unit = static_cast<int64_t>(vfs.f_frsize);
    total_ = static_cast<int64_t>(vfs.f_blocks) * unit;
    // f_bfree includes blocks reserved for the superuser; f_bavail, below, leaves them out.
    free_ = static_cast<int64_t>(vfs.f_bfree) * unit;
    available_ = static_cast<int64_t>(vfs.f_bavail) * unit;
    return true;
}

int64_t CDriveInfo::AvailableSpace() {
    ReadSpace();
    return available_;
}

int64_t CDriveInfo::FreeSpace() {
    ReadSpace();
    return free_;
}

void CDriveInfo::Refresh() {
    present_ = false;
    label_.clear();
    fileSystem_.clear();
    serial_ = flags_ = maxNameLength_ = 0;
    // Set ahead of the queries, so the type is known even when they fail; present_ turns true only
    // past both.
    driveType_ = DriveTypeOf(drive_);
    if (!ReadSpace()) return;
    stamina::DriveRecord record;
    if (stamina::DxDriveInfo(drive_.toStdString(), record).Failed()) return;
    label_ = QString::fromStdString(record.VolumeName).trimmed();
    fileSystem_ = QString::fromStdString(record.FileSystemName);
    serial_ = record.SerialNumber;
    flags_ = record.FileSystemFlags;
    maxNameLength_ = record.MaxNameLength;
    present_ = true;
}

QString CDriveInfo::DriveTypeEx() const {
    switch (driveType_) {
    case 1: return "No Root Directory";
    case 2: return "Removable";
    case 3: return "Fixed";
    case 4: return "Remote";
    case 5: return "CD-ROM";
    case 6: return "RAM Disk";
    default: return "Unknown";
    }
}

QString CDriveInfo::SerialNumberEx() const { return platform::SerialNumberEx(serial_); }

QString CDriveInfo::FormatSize(int64_t value, bool withBytes) { return platform::FormatSize(value, withBytes); }

}  // namespace platform
