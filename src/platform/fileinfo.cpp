/*
 * Resolves a path to its spelling on disk and collects what is shown of the file there.
 * SetFullPathName makes the path absolute and hands over to Refresh, which looks up the record,
 * rebuilds folder and full name from it, and only then derives the extension, type name and icon.
 * TrueCaseFolder supplies the folder, walking up one level per call.
 */
#include "fileinfo.h"

#include "formats.h"
#include "set_names.h"
#include "stamina.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace platform {

QString TrueCaseFolder(const QString& path) {
    QString p = path;
    if (p == "/") return p;
    if (p.endsWith('/')) p.chop(1);
    if (!p.contains('/')) return p;
    std::string real = stamina::TrueCasePath(p.toStdString());
    QFileInfo info(QString::fromStdString(real));
    if (!info.exists() || !info.isDir()) return {};
    const qsizetype slash = p.lastIndexOf('/');
    // Each call settles the last part and leaves the rest to the next: /a/b asks for /a, whose
    // slash is at 0, so the walk ends at /. An empty parent empties the whole result.
    QString parent = slash == 0 ? QString("/") : TrueCaseFolder(p.left(slash));
    if (parent.isEmpty() && slash != 0) return {};
    return (parent == "/" ? parent : parent + "/") + info.fileName();
}

QString FileTypeName(const QString& path) {
    static const QMimeDatabase mimes;
    QMimeType type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The default type, application/octet-stream, says nothing of the file, so the extension is
    // used instead: a.q1 gives "Q1 File", a name without a dot just "File".
    if (!type.isDefault() && !type.comment().trimmed().isEmpty()) return type.comment();
    QString extension = QFileInfo(path).fileName();
    const qsizetype dot = extension.lastIndexOf('.');
    extension = dot < 0 ? QString() : extension.mid(dot + 1);
    return (extension.toUpper() + " File").trimmed();
}

void CFileInfo::SetFullPathName(const QString& path) {
    if (path.isEmpty()) return;
    fullPathName_ = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    Refresh();
}

void CFileInfo::Refresh() {
    stamina::FileEntry entry;
    const std::string real = stamina::TrueCasePath(fullPathName_.toStdString());
    if (stamina::DxFileInfo(real, entry).Failed()) {
        fileExists_ = false;
        return;
    }
    struct stat st {};
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can take less than its size.
    allocated_ = ::stat(real.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_blocks) * 512 : 0;
    fileSize_ = entry.Size;
    attributes_ = entry.Attributes;
    fileExists_ = pathExists_ = true;
    created_ = DateFromDays(entry.Created);
    accessed_ = DateFromDays(entry.Accessed);
    modified_ = DateFromDays(entry.Modified);

    fileName_ = QString::fromStdString(entry.Name);
    const QString folder = QFileInfo(QString::fromStdString(real)).absolutePath();
    const QString trueFolder = TrueCaseFolder(folder);
    filePath_ = trueFolder.endsWith('/') ? trueFolder : trueFolder + "/";
    fullPathName_ = filePath_ + fileName_;
    const qsizetype dot = fileName_.lastIndexOf('.');
    fileExtension_ = dot < 0 ? QString() : fileName_.mid(dot + 1);

    typeName_ = FileTypeName(fullPathName_);
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(fullPathName_, QMimeDatabase::MatchExtension);
    icon_ = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}

QString CFileInfo::FormatFileDate(const QDateTime& date) { return platform::FormatFileDate(date); }

QString CFileInfo::FormatFileSize(int64_t size) { return platform::FormatFileSize(size); }

bool IsPlainFileName(const QString& name) { return stamina::IsPlainFileName(name.toStdString()); }

}  // namespace platform
