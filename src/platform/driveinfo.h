// What the program shows of a drive (a mount): space figures and volume data.
#pragma once

#include <QString>

#include <cstdint>

namespace platform {

class CDriveInfo {
public:
    // Starts with the mount holding the current folder.
    CDriveInfo();

    const QString& Drive() const { return drive_; }
    // Any folder of the drive; a "/" is appended when missing. Refreshes.
    void SetDrive(const QString& drive);
    const QString& Label() const { return label_; }
    // Setting a volume label is not supported here: false, and nothing changes.
    bool SetLabel(const QString& label);
    // Queried anew on each call.
    int64_t AvailableSpace();
    int64_t FreeSpace();
    int64_t TotalSpace() const { return total_; }
    uint32_t DriveType() const { return driveType_; }
    QString DriveTypeEx() const;
    const QString& FileSystem() const { return fileSystem_; }
    uint32_t FileSystemFlags() const { return flags_; }
    bool FileSystemFlag(uint32_t flag) const { return (flags_ & flag) == flag; }
    uint32_t MaxFilenameLength() const { return maxNameLength_; }
    bool Present() const { return present_; }
    QString SerialNumber() const { return QString::number(static_cast<int32_t>(serial_)); }
    QString SerialNumberEx() const;

    static QString FormatSize(int64_t value, bool withBytes);

    void Refresh();

private:
    bool ReadSpace();

    QString drive_, label_, fileSystem_;
    uint32_t serial_ = 0, flags_ = 0, maxNameLength_ = 0, driveType_ = 0;
    int64_t total_ = 0, free_ = 0, available_ = 0;
    bool present_ = false;
};

}  // namespace platform
