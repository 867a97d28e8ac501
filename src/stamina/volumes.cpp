// The mount table with drive kinds, and drive records.
#include "drive_kinds.h"
#include "internal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace stamina {
namespace {

using namespace detail;

// Turns the kernel's mount table into Volume records, each with a one-character kind, and answers
// from them which drive holds a path, what its figures are and in which order drives are listed.
// ParseMountTable builds the records; the calls that take a path read the table afresh through
// MountedVolumes and pick one record with ContainingVolume. Roots are stored with a closing slash,
// and the prefix matches here depend on it. The table's device numbers can be anonymous, so
// BlockDevice has to settle them before sysfs or the /dev/disk links are searched.
const std::set<std::string> kPseudo = {
    "proc", "sysfs", "cgroup", "cgroup2", "devpts", "debugfs", "securityfs", "mqueue",
    "fusectl", "tracefs", "pstore", "bpf", "configfs", "hugetlbfs", "autofs", "binfmt_misc",
    "efivarfs", "rpc_pipefs", "nsfs", "devtmpfs", "selinuxfs", "fuse.gvfsd-fuse",
    "fuse.portal", "fuse.lxcfs", "nfsd", "sunrpc"};
// "nfsd" is missing here on purpose of the sets' order: ParseMountTable drops it through kPseudo
// before Classify's test for the prefix "nfs" could make it a network drive.
const std::set<std::string> kNetwork = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "ceph", "glusterfs", "afs",
    "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "lustre",
    "fuse.glusterfs", "fuse.cephfs"};
// Matters just for mounts without a block device number, such as overlay; with one, Classify
// decides between '2' and '3' by the device, whatever the type.
const std::set<std::string> kLocal = {
    "ext2", "ext3", "ext4", "xfs", "btrfs", "overlay", "zfs", "bcachefs", "f2fs", "vfat",
    "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "jfs", "reiserfs", "nilfs2", "hfsplus",
    "erofs", "squashfs", "aufs"};
// A type not listed here is reported as case sensitive, unknown ones included.
const std::set<std::string> kCaseInsensitive = {
    "vfat", "msdos", "exfat", "ntfs", "ntfs3", "fuseblk", "cifs", "smb3", "smbfs"};
// The ACL flag follows from the type name alone; mount options are not consulted.
const std::set<std::string> kPosixAcls = {
    "ext2", "ext3", "ext4", "xfs", "btrfs", "jfs", "reiserfs", "f2fs", "bcachefs", "tmpfs", "nfs4"};

// Mount table fields escape blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs three characters after the backslash: \040 is octal for 32, a blank. A backslash
        // too near the end is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
            // With the loop's own step this passes all four characters.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A file that cannot be read gives an empty string, which the callers take as "unknown". The
// newline is stripped, so a value can be compared directly, as with "1".
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Resolves a link such as /sys/dev/block/8:17 to the device's real folder. That path names the bus
// and the parent disk, which the callers look for. Empty when there is no such device.
std::string SysBlockPath(const std::string& sysfs, uint32_t major, uint32_t minor) {
    std::string link = sysfs + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    std::unique_ptr<char, decltype(&free)> real(::realpath(link.c_str(), nullptr), &free);
    return real ? std::string(real.get()) : std::string();
}

bool IsRemovableDevice(const std::string& sysfs, uint32_t major, uint32_t minor) {
    std::string dev = SysBlockPath(sysfs, major, minor);
    if (dev.empty()) return false;
    // The bus decides first, so a USB hard disk counts as removable even where its own attribute
    // says 0.
    if (dev.find("/usb") != std::string::npos) return true;
    // The attribute belongs to the whole disk, and a partition is recognised by its "partition"
    // file. For .../block/sdb/sdb1 the file read is .../block/sdb/removable.
    std::string disk = ::access((dev + "/partition").c_str(), F_OK) == 0 ? SplitFolder(dev).first : dev + "/";
    return ReadLine(disk + "removable") == "1";
}

// The first matching test wins, so the order matters: diskette, network, optical and memory drives
// are settled before the device number is asked for. An ext4 partition 8:17 gives '2' or '3' by
// its device; an overlay with major 0 reaches kLocal and gives '3'; an unlisted type with major 0
// gives '0'.
char Classify(const std::string& sysfs, const std::string& type, const std::string& source, uint32_t major,
              uint32_t minor) {
    if (major == 2 || source.rfind("/dev/fd", 0) == 0) return '1';
    if (kNetwork.count(type) || type.rfind("nfs", 0) == 0) return '4';
    if (type == "iso9660" || type == "udf" || source.rfind("/dev/sr", 0) == 0) return '5';
    if (type == "tmpfs" || type == "ramfs") return '6';
    if (major != 0) return IsRemovableDevice(sysfs, major, minor) ? '2' : '3';
    if (kLocal.count(type)) return '3';
    return '0';
}

// The volume holding a path: the longest mount root that contains it, the last
// mount winning among equals. The path is resolved first, so that a link into a
// removable drive counts as that drive.
const Volume* ContainingVolume(const std::vector<Volume>& volumes, const std::string& path) {
    std::string probe = path;
    std::unique_ptr<char, decltype(&free)> real(nullptr, &free);
    // The path need not exist: the last component is cut off until the rest resolves. With "new"
    // missing, /media/usb/new/a is tried, then /media/usb/new, then /media/usb.
    while (!probe.empty() && !(real.reset(::realpath(probe.c_str(), nullptr)), real)) {
        while (probe.size() > 1 && probe.back() == '/') probe.pop_back();
        size_t slash = probe.rfind('/');
        // A relative name without a slash that does not resolve has no parent to try.
        if (slash == std::string::npos) return nullptr;
        // Keeps the slash when the parent is the root, as an empty string would end the loop
        // without a result.
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
    if (!real) return nullptr;
    std::string full = real.get();
    // Lets a path that is itself a mount point match: "/media/usb" has to begin with the stored
    // root "/media/usb/".
    if (full.back() != '/') full += '/';
    // The result points into the caller's vector and is valid only as long as that vector is left
    // unchanged.
    const Volume* best = nullptr;
    for (const Volume& v : volumes)
        if (full.rfind(v.Root, 0) == 0 && (!best || v.Root.size() >= best->Root.size())) best = &v;
    return best;
}

// Finds the name of a /dev/disk/by-* link that points at the device.
std::string DiskLinkName(const std::string& folder, uint32_t major, uint32_t minor) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    // Major 0 means that no block device is known, so no link can match.
    if (!dir || major == 0) return {};
    while (dirent* e = ::readdir(dir.get())) {
        struct stat st {};
        // The folder must come with its closing slash, as names are appended directly. stat
        // follows the link, so the numbers compared next are those of the device.
        if (e->d_name[0] == '.' || ::stat((folder + e->d_name).c_str(), &st) != 0) continue;
        if (S_ISBLK(st.st_mode) && ::major(st.st_rdev) == major && ::minor(st.st_rdev) == minor) {
            // udev escapes unsafe characters as \xHH.
            std::string name = e->d_name, out;
            for (size_t i = 0; i < name.size(); ++i) {
                // "My\x20Disk" becomes "My Disk": four characters give one, and i += 3 plus the
                // loop's step passes them.
                if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size()) {
                    out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
                    i += 3;
                } else {
                    out += name[i];
                }
            }
            return out;
        }
    }
    return {};
}

// Takes the first eight hex digits and skips hyphens: "1A2B-3C4D" gives 0x1A2B3C4D. Fewer than
// eight give 0, which DxDriveInfoSteps treats as no serial number.
uint32_t SerialFromUuid(const std::string& uuid) {
    std::string hex;
    for (char c : uuid)
        if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8) hex += c;
    return hex.size() == 8 ? static_cast<uint32_t>(std::stoul(hex, nullptr, 16)) : 0;
}

// Block device numbers of a volume: from the mount table, or from its device node
// where the file system reports an anonymous one (btrfs).
void BlockDevice(const Volume& v, uint32_t& major, uint32_t& minor) {
    major = v.Major;
    minor = v.Minor;
    struct stat st {};
    // A btrfs volume listed as 0:35 on /dev/sda2 gets the node's numbers, say 8:2. If the node
    // cannot be examined, the table's numbers stay. The volume itself is not changed, so DriveKey
    // goes on using the table's.
    if (major == 0 && v.Device.rfind("/dev/", 0) == 0 && ::stat(v.Device.c_str(), &st) == 0 &&
        S_ISBLK(st.st_mode)) {
        major = ::major(st.st_rdev);
        minor = ::minor(st.st_rdev);
    }
}

// Loop devices have major 7 on Linux. An image mounted through one is not storage, even if its
// kind is '5'.
bool IsImage(const Volume& v) {
    return v.Major == 7 || v.Device.rfind("/dev/loop", 0) == 0 || v.FileSystemType == "squashfs" ||
           v.FileSystemType == "erofs";
}

// A drive a user stores files on, "/" and home aside. A bind mount shows a folder of a
// file system that is listed already; btrfs shows its subvolumes that way too.
bool IsStorage(const Volume& v) {
    switch (v.Kind) {
    case '1': case '2': case '4': case '5': return !IsImage(v);
    case '3':
        // A local drive needs a device node as its source, which rules out overlay mounts. Btrfs
        // subvolumes pass, and OrderDrives holds back repeated ones by their DriveKey.
        return !IsImage(v) && v.Device.rfind("/dev/", 0) == 0 && (v.FsRoot == "/" || v.FileSystemType == "btrfs");
    default: return false;
    }
}

// What makes two mounts the same drive: the device, and for a network share the
// exported folder as well (one server's shares may share a device number).
std::string DriveKey(const Volume& v) {
    // Shares 0:50 with folders /music and /photos get different keys; for other kinds the folder
    // is left out, so bind mounts of one device share a key.
    std::string key = std::to_string(v.Major) + ":" + std::to_string(v.Minor);
    return v.Kind == '4' ? key + v.FsRoot : key;
}

}  // namespace

// Reorders the list in place: "/" first, then the drive holding home, then other storage drives,
// then the remaining mounts. Returns how many at the front are drives, so a caller can split the
// list there.
size_t OrderDrives(std::vector<Volume>& volumes, const std::string& home) {
    std::map<std::string, size_t> last;
    // A later mount on the same root overwrites the index. The earlier one is hidden by it and
    // leaves the list altogether.
    for (size_t i = 0; i < volumes.size(); ++i) last[volumes[i].Root] = i;
    std::vector<const Volume*> mounts;
    for (size_t i = 0; i < volumes.size(); ++i)
        if (last[volumes[i].Root] == i) mounts.push_back(&volumes[i]);

    const std::string homeFolder = home.empty() || home.back() == '/' ? home : home + "/";
    const Volume* root = nullptr;
    const Volume* homeDrive = nullptr;
    for (const Volume* v : mounts) {
        if (v->Root == "/") root = v;
        // A home folder on the root file system yields no home drive, because "/" is excluded;
        // otherwise the longest matching root wins.
        if (!homeFolder.empty() && homeFolder.rfind(v->Root, 0) == 0 && v->Root != "/" &&
            (!homeDrive || v->Root.size() > homeDrive->Root.size()))
            homeDrive = v;
    }
    std::vector<Volume> storage, rest;
    std::set<std::string> seen;
    auto take = [&](const Volume& v) {
        storage.push_back(v);
        seen.insert(DriveKey(v));
    };
    // The root and home drives are taken without asking IsStorage, so an overlay root still comes
    // first. Their keys are recorded, which sends further mounts of the same device to the rest.
    if (root) take(*root);
    if (homeDrive) take(*homeDrive);
    for (const Volume* v : mounts) {
        if (v == root || v == homeDrive) continue;
        if (IsStorage(*v) && !seen.count(DriveKey(*v))) take(*v);
        else rest.push_back(*v);
    }
    const size_t count = storage.size();
    storage.insert(storage.end(), rest.begin(), rest.end());
    // The pointers in mounts, root and homeDrive refer to the old vector, so it may be replaced
    // only after everything has been copied out.
    volumes = std::move(storage);
    return count;
}

// The line "41 28 8:17 / /media/stick rw - vfat /dev/sdb1 rw" gives the root "/media/stick/",
// numbers 8:17, and a kind that depends on what sysfs says of that device.
std::vector<Volume> ParseMountTable(const std::string& text, const std::string& sysfs) {
    std::vector<Volume> volumes;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, options, field;
        fields >> id >> parent >> numbers >> root >> mountPoint >> options;
        // The number of optional fields varies, so the type is found by the lone "-" in front of
        // it.
        while (fields >> field && field != "-") {}
        std::string type, source;
        fields >> type >> source;
        // A line cut short leaves the type empty. A type that was read also proves that the mount
        // point was, so v.Root.back() below has a character to look at.
        if (type.empty() || kPseudo.count(type)) continue;
        Volume v;
        v.Root = Unescape(mountPoint);
        v.FsRoot = Unescape(root);
        if (v.Root.rfind("/snap/", 0) == 0 && type == "squashfs") continue;   // package images
        if (v.Root.back() != '/') v.Root += '/';
        v.Device = Unescape(source);
        v.FileSystemType = type;
        unsigned major = 0, minor = 0;
        if (std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) == 2) {
            v.Major = major;
            v.Minor = minor;
        }
        uint32_t blockMajor = 0, blockMinor = 0;
        // Classify gets the resolved numbers while the record keeps the table's, so btrfs on a USB
        // stick can still be found removable.
        BlockDevice(v, blockMajor, blockMinor);
        v.Kind = Classify(sysfs, type, v.Device, blockMajor, blockMinor);
        volumes.push_back(std::move(v));
    }
    return volumes;
}

// The table is that of the calling process's own mount namespace. If it cannot be read, the list
// is empty.
std::vector<Volume> MountedVolumes() {
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountTable(text.str());
}

// '0' is included, so a path whose volume is unknown is handled like a removable one.
bool TakesRemovableFlow(char driveKind) {
    return driveKind == '0' || driveKind == '1' || driveKind == '2' || driveKind == '4';
}

char DriveKindOf(const std::string& path) {
    auto volumes = MountedVolumes();
    const Volume* v = ContainingVolume(volumes, path);
    return v ? v->Kind : '0';
}

int DisketteCapacity(const std::string& path) {
    auto volumes = MountedVolumes();
    const Volume* v = ContainingVolume(volumes, path);
    // 0 tells the caller that the path is not on a diskette drive.
    if (!v || v->Kind != '1') return 0;
    uint32_t major = 0, minor = 0;
    BlockDevice(*v, major, minor);
    // sysfs counts in sectors of 512 bytes, so half the number is the size in KiB: 2880 gives
    // 1440.
    long long sectors = std::atoll(ReadLine(SysBlockPath("/sys", major, minor) + "/size").c_str());
    // A drive without a readable size is still a diskette drive to the callers.
    return sectors > 0 ? static_cast<int>(std::min<long long>(sectors / 2, INT_MAX)) : 1440;
}

namespace {

int DxDriveInfoSteps(const std::string& root, DriveRecord& out) {
    out = DriveRecord{};
    struct statvfs vfs {};
    struct statfs fs {};
    // The second call is skipped if the first fails, so errno belongs to the one that failed.
    if (::statvfs(root.c_str(), &vfs) != 0 || ::statfs(root.c_str(), &fs) != 0)
        return Fail(errno == EACCES ? kAccessDenied : kDriveNotReady);
    auto volumes = MountedVolumes();
    const Volume* v = ContainingVolume(volumes, root);
    if (!v) return Fail(kDriveNotReady);

    // statvfs counts blocks in units of f_frsize, not f_bsize. Both factors are widened before
    // they are multiplied.
    out.TotalBytes = static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
    out.FreeBytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    out.RootName = v->Root;
    out.FileSystemName = v->FileSystemType;
    out.DriveType = static_cast<uint32_t>(v->Kind - '0');
    out.MaxNameLength = static_cast<uint32_t>(vfs.f_namemax);
    out.ClusterSize = static_cast<uint32_t>(vfs.f_bsize);

    uint32_t major = 0, minor = 0;
    BlockDevice(*v, major, minor);
    out.VolumeName = DiskLinkName("/dev/disk/by-label/", major, minor);
    out.SerialNumber = SerialFromUuid(DiskLinkName("/dev/disk/by-uuid/", major, minor));
    // Without a usable UUID, as on tmpfs or a network share, the two halves of the file system id
    // are folded into one number.
    if (out.SerialNumber == 0) {
        uint32_t parts[2];
        std::memcpy(parts, &fs.f_fsid, sizeof parts);
        out.SerialNumber = parts[0] ^ parts[1];
    }
    std::string device = major ? SysBlockPath("/sys", major, minor) : std::string();
    std::string sector = device.empty() ? "" : ReadLine(device + "/queue/logical_block_size");
    // A partition has no queue folder of its own, so the whole disk's, one level up, is tried
    // next.
    if (sector.empty() && !device.empty()) sector = ReadLine(SplitFolder(device).first + "queue/logical_block_size");
    out.SectorSize = sector.empty() ? 512u : static_cast<uint32_t>(std::atoi(sector.c_str()));

    const std::string& type = v->FileSystemType;
    uint32_t flags = kFsCasePreserved | kFsUnicode | kFsLongNames;
    // This type loses the three default flags, and being in kCaseInsensitive it does not gain the
    // next one either.
    if (type == "msdos") flags = 0;
    if (!kCaseInsensitive.count(type)) flags |= kFsCaseSensitive;
    if (kPosixAcls.count(type)) flags |= kFsPersistentAcls;
    out.FileSystemFlags = flags;

    // Free space and its share are both what the user may still write: the blocks
    // kept for root count as used.
    if (out.TotalBytes > 0) {
        // Rounded down, with the remainder counted as used: 333.9 per mille free gives 333 and
        // 667. The product is formed in floating point, as times 1000 could overflow 64-bit
        // integers on huge volumes.
        out.FreePerMille = static_cast<uint32_t>(static_cast<long double>(out.FreeBytes) * 1000 / out.TotalBytes);
        out.UsedPerMille = 1000 - out.FreePerMille;
    }
    return 0;
}

}  // namespace

Failure DxDriveInfo(const std::string& root, DriveRecord& out) {
    return detail::Outcome([&] { return DxDriveInfoSteps(root, out); });
}

}  // namespace stamina
