/*
 * Builds the two things a drive list reads from Linux, a sysfs tree and a mount table, as plain
 * files and text, so that tests need no real disks. The device numbers tie both together: 8:17 and
 * 8:1 in the table lead through dev/block to the folders made here.
 */
#include "fake_mounts.h"

#include "test_files.h"

#include <filesystem>

namespace testing_support {
namespace {

// Mount table fields write blanks, tabs, newlines and backslashes as octal escapes.
std::string Escape(const std::string& path) {
    // Each character is looked at once, so the backslash of an escape just written is not escaped
    // again: "My Stick" becomes "My\040Stick".
    std::string out;
    for (char c : path) {
        if (c == ' ') out += "\\040";
        else if (c == '\t') out += "\\011";
        else if (c == '\n') out += "\\012";
        else if (c == '\\') out += "\\134";
        else out += c;
    }
    return out;
}

// Lays out one disk with one partition as sysfs does: the removable flag belongs to the disk, the
// partition lies in a folder below it, and dev/block/<numbers> links to the partition. From the
// link's target the parent folder is thus the disk. The link must not exist yet, or the filesystem
// library throws; use a fresh `sys` folder.
void Device(const std::string& sys, const std::string& numbers, const std::string& disk, const std::string& part,
            const char* removable) {
    const std::string diskPath = sys + "/devices/" + disk;
    std::filesystem::create_directories(diskPath + "/" + part);
    WriteFile(diskPath + "/removable", removable);
    WriteFile(diskPath + "/" + part + "/partition", "1");
    std::filesystem::create_directories(sys + "/dev/block");
    std::filesystem::create_directory_symlink(diskPath + "/" + part, sys + "/dev/block/" + numbers);
}

}  // namespace

void MakeFakeSysfs(const std::string& sys) {
    // Both disks say "0" for removable, so only the usb1 part of the path tells the stick from the
    // fixed disk.
    Device(sys, "8:17", "pci0000:00/usb1/1-1/host6/block/sdb", "sdb1", "0");
    Device(sys, "8:1", "pci0000:00/ata1/host0/block/sda", "sda1", "0");
}

std::string DesktopMountTable(const std::string& home, const std::string& stick) {
    // Fields in order: mount id, parent id, device numbers, root within the file system, mount
    // point, options, optional tags, a lone "-", then type, source and super options. A root other
    // than "/" marks a subvolume or a bind mount.
    std::string table =
        "22 1 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
        "23 1 0:5 / /dev rw - devtmpfs udev rw\n"
        "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
        "26 1 0:25 / /run rw - tmpfs tmpfs rw\n"
        "27 1 259:2 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
        "28 22 0:26 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
        "30 23 0:27 / /dev/shm rw - tmpfs tmpfs rw\n"
        "31 27 259:2 /@home " + Escape(home) + " rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
        "32 27 259:2 /@log /var/log rw - btrfs /dev/nvme0n1p2 rw,subvol=/@log\n"
        "33 27 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n"
        "34 26 0:40 / /run/user/1000 rw,nosuid shared:5 - tmpfs tmpfs rw\n"
        "35 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "36 27 0:50 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n"
        "37 27 8:1 / /data rw - ext4 /dev/sda1 rw\n"
        "38 27 0:60 / /mnt/share rw - cifs //server/share rw\n"
        "39 27 259:2 /@home/user/Music /srv/music rw - btrfs /dev/nvme0n1p2 rw\n"
        "40 27 0:61 / /tmp rw - tmpfs tmpfs rw\n"
        "41 34 0:70 / /run/user/1000/doc rw - fuse.portal portal rw\n"
        "42 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "43 27 7:2 / /mnt/iso ro - iso9660 /dev/loop2 ro\n"
        "44 27 7:1 / /mnt/image rw - ext4 /dev/loop1 rw\n";
    // All three lines carry 8:17: the stick itself, the whole stick bound a second time, and its
    // photos folder bound elsewhere.
    if (!stick.empty())
        table += "45 27 8:17 / " + Escape(stick) + " rw,nosuid - vfat /dev/sdb1 rw\n"
                 "46 27 8:17 / /mnt/stick-again rw - vfat /dev/sdb1 rw\n"
                 "47 27 8:17 /photos /mnt/photos rw - vfat /dev/sdb1 rw\n";
    return table;
}

}  // namespace testing_support
