/*
 * Classifies a path by the kind of storage it lies on, creates folders, and checks the private
 * work folder and the two programs before use. DriveTypeOf does the classifying from the mounted
 * file system's type and device name; DriveTypeName and IsAcceptedDestination only interpret its
 * number, after refusing paths of two characters or fewer. No state is kept, so each call looks at
 * the file system afresh and the answer can change between calls.
 */
#include "destinations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace corvzip {
namespace {

bool IsOneOf(const QByteArray& value, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (value == n) return true;
    return false;
}

// A block device counts as removable when the kernel says so or when it hangs on USB.
bool RemovableDevice(const QByteArray& device) {
    if (!device.startsWith("/dev/")) return false;
    // The canonical path follows links, so a /dev/mapper name becomes its kernel name, such as
    // dm-0, which is what /sys/class/block lists.
    const QString name = QFileInfo(QString::fromLocal8Bit(device)).canonicalFilePath().section('/', -1);
    const QString sys = QFileInfo("/sys/class/block/" + name).canonicalFilePath();
    if (sys.isEmpty()) return false;
    // A partition's own folder has no "removable" file: for sdb1 the walk climbs from
    // .../block/sdb/sdb1 to .../block/sdb, where the flag is. It ends once the path leaves
    // /sys/devices.
    for (QString dir = sys; dir.startsWith("/sys/devices"); dir = QFileInfo(dir).path()) {
        QFile flag(dir + "/removable");
        if (flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1") return true;
    }
    return sys.contains("/usb");
}

}  // namespace

int DriveTypeOf(const QString& path) {
    if (path.isEmpty()) return 0;
    // A folder still to be made is judged by the nearest one that exists.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).path();
        // The parent of "/" is "/" itself, so without this test the loop could not end there.
        if (up == existing) return 0;
        existing = up;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid()) return 0;
    const QByteArray type = storage.fileSystemType(), device = storage.device();
    // The tests run from file system type to device name, and the first match wins. Types are
    // compared whole and case-sensitively, so a type missing from these lists falls through to 3,
    // fixed, unless its device says otherwise.
    if (IsOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "davfs", "fuse.davfs2", "9p",
                       "ceph", "afs", "glusterfs", "fuse.glusterfs"}))
        return 4;
    if (IsOneOf(type, {"tmpfs", "ramfs"})) return 6;
    if (IsOneOf(type, {"iso9660", "udf"}) || device.startsWith("/dev/sr")) return 5;
    if (device.startsWith("/dev/fd") || RemovableDevice(device)) return 2;
    return 3;
}

QString DriveTypeName(const QString& path) {
    if (path.size() <= 2) return "<unavailable>";
    switch (DriveTypeOf(path)) {
    case 2: return "removable Disk";
    case 3: return "fixed Hard Disk";
    case 4: return "remote Disk";
    case 5: return "CDROM Disk";
    case 6: return "Ramdisk drive";
    default: return "<unavailable>";
    }
}

bool IsAcceptedDestination(const QString& path) {
    if (path.size() <= 2) return false;
    const int type = DriveTypeOf(path);
    return type == 3 || type == 4 || type == 6;
}

bool MakeFolderChain(const QString& path) {
    // The root is refused even though it exists, also when spelled "//" or "/a/..".
    if (path.isEmpty() || QDir::cleanPath(path) == "/") return false;
    // Each level in turn, so that a failure part-way leaves what exists.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QString level = path.left(slash);
        if (!QFileInfo(level).isDir() && !QDir().mkdir(level)) return false;
    }
    // Makes the last level when the path has no closing slash; after one, the folder already
    // exists here.
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path)) return false;
    return QFileInfo(path).isDir();
}

QString WorkFolder() { return QDir::tempPath() + "/corvzip32-" + QString::number(::getuid()); }

bool EnsureWorkFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    // The temporary directory is shared: only our own private folder will do.
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails S_ISDIR. Any group or other
    // permission bit refuses the folder: 0755 & 0077 leaves 0055, while 0700 leaves 0.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0077) == 0;
}

bool ProgramsSound(const QString& zip, const QString& unzip) {
    for (const QString& program : {zip, unzip}) {
        const QFileInfo info(program);
        if (!info.isFile() || !info.isExecutable()) return false;
    }
    return true;
}

}  // namespace corvzip
