// What the program shows of a file: names, true-case folder, sizes, dates, type
// name and icon.
#pragma once

#include <QDateTime>
#include <QIcon>
#include <QString>

#include <cstdint>

namespace platform {

class CFileInfo {
public:
    static constexpr uint32_t attrReadOnly = 1, attrHidden = 2, attrSystem = 4, attrArchive = 32,
                              attrTemporary = 256, attrCompressed = 2048;

    CFileInfo() = default;
    explicit CFileInfo(const QString& path) { SetFullPathName(path); }

    // Resolves the path to a full one and refreshes; an empty path changes nothing.
    void SetFullPathName(const QString& path);
    const QString& FullPathName() const { return fullPathName_; }
    const QString& FileName() const { return fileName_; }
    const QString& FilePath() const { return filePath_; }          // ends with "/"
    const QString& FileExtension() const { return fileExtension_; }
    // Linux has no separate short names: they equal the long ones.
    const QString& ShortPathName() const { return fullPathName_; }
    const QString& ShortName() const { return fileName_; }
    const QString& ShortPath() const { return filePath_; }
    const QString& DisplayName() const { return fileName_; }
    const QString& TypeName() const { return typeName_; }
    bool FileExists() const { return fileExists_; }
    bool PathExists() const { return pathExists_; }
    int64_t FileSize() const { return fileSize_; }
    uint32_t FileSizeHigh() const { return static_cast<uint32_t>(static_cast<uint64_t>(fileSize_) >> 32); }
    // The space the file takes on disk.
    int64_t CompressedFileSize() const { return allocated_; }
    uint32_t CompressedFileSizeHigh() const { return static_cast<uint32_t>(static_cast<uint64_t>(allocated_) >> 32); }
    const QDateTime& CreationTime() const { return created_; }
    const QDateTime& LastAccessTime() const { return accessed_; }
    const QDateTime& ModifyTime() const { return modified_; }
    uint32_t Attributes() const { return attributes_; }
    const QIcon& hIcon() const { return icon_; }

    void Refresh();

    static QString FormatFileDate(const QDateTime& date);
    static QString FormatFileSize(int64_t size);

private:
    QString fullPathName_, fileName_, filePath_, fileExtension_, typeName_;
    bool fileExists_ = false, pathExists_ = false;
    int64_t fileSize_ = 0, allocated_ = 0;
    QDateTime created_, accessed_, modified_;
    uint32_t attributes_ = 0;
    QIcon icon_;
};

// The folder as it is spelled on disk, without a trailing "/" (but "/" itself);
// empty when it does not exist or is not a folder.
QString TrueCaseFolder(const QString& path);

// The type name of a file: the mime type's description, or the upper-cased
// extension followed by " File" when its type is not known.
QString FileTypeName(const QString& path);

// A name read from the settings or from a grid names a file only when it is a plain
// file name: no folder part, not "." or "..". Anything else counts as a missing file.
bool IsPlainFileName(const QString& name);

}  // namespace platform
