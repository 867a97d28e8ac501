/*
 * Checks how mounted file systems become drives: a mount table is parsed into volumes, each with a
 * kind from '0' to '6', which are then ordered for listing, looked up by path or read into a drive
 * record. Some tests ask the running machine and skip when it has no suitable tmpfs or cannot
 * mount a loop disk. The others give ParseMountTable a literal table and a sysfs folder, so their
 * kinds do not depend on the hardware. OrderDrives rearranges the vector in place and returns how
 * many leading entries to list, so it has to run before volumes are read by index.
 */
#include "drive_kinds.h"
#include "failure_print.h"
#include "fake_mounts.h"
#include "reserved_disk.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>

using namespace stamina;

TEST(Volumes, ThisMachinesRootIsALocalDisk) {
    auto volumes = MountedVolumes();
    auto root = std::find_if(volumes.begin(), volumes.end(), [](const Volume& v) { return v.Root == "/"; });
    ASSERT_NE(root, volumes.end());
    EXPECT_EQ(root->Kind, '3') << root->FileSystemType << " on " << root->Device;
    EXPECT_EQ(DriveKindOf("/"), '3');
    // This path is normally no mount point itself, so its kind has to come from the volume that
    // holds it.
    EXPECT_EQ(DriveKindOf("/usr/bin/zip"), '3');
    EXPECT_EQ(DisketteCapacity("/"), 0);
    for (const Volume& v : volumes) {
        // The closing slash is part of a root's form, even for "/" itself, and the expected lists
        // below rely on it.
        EXPECT_EQ(v.Root.back(), '/');
        EXPECT_NE(v.FileSystemType, "proc");
        EXPECT_NE(v.FileSystemType, "sysfs");
    }
}

TEST(Volumes, MemoryFileSystemsAreKindSix) {
    auto volumes = MountedVolumes();
    auto tmpfs = std::find_if(volumes.begin(), volumes.end(),
                              [](const Volume& v) { return v.FileSystemType == "tmpfs"; });
    if (tmpfs == volumes.end()) GTEST_SKIP() << "no tmpfs mounted here";
    EXPECT_EQ(tmpfs->Kind, '6');
    EXPECT_EQ(DriveKindOf(tmpfs->Root), '6');
}

TEST(Volumes, PathsThroughLinksCountAsTheirTarget) {
    auto volumes = MountedVolumes();
    // A tmpfs mounted at "/" is left out because the temporary folder could then lie on it too,
    // and the link would prove nothing.
    auto tmpfs = std::find_if(volumes.begin(), volumes.end(),
                              [](const Volume& v) { return v.FileSystemType == "tmpfs" && v.Root != "/"; });
    if (tmpfs == volumes.end()) GTEST_SKIP() << "no tmpfs mounted here";
    testing_support::TempDir dir;
    ASSERT_EQ(::symlink(tmpfs->Root.c_str(), (dir / "stick").c_str()), 0);
    // The parts after the link do not exist, so the look-up must resolve the part that does and
    // still answer for the link's target rather than for the folder holding the link.
    EXPECT_EQ(DriveKindOf(dir / "stick/not/yet/made"), '6');
}

TEST(Volumes, DriveRecordOfTheRoot) {
    DriveRecord r;
    ASSERT_EQ(DxDriveInfo("/", r), stamina::Failure{});
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs("/", &vfs), 0);
    // statvfs counts blocks in units of f_frsize. The total can be compared exactly because it
    // stays put between the two calls; free space may change meanwhile, so it is only held within
    // bounds.
    EXPECT_EQ(r.TotalBytes, static_cast<int64_t>(vfs.f_blocks * vfs.f_frsize));
    EXPECT_GT(r.FreeBytes, 0);
    EXPECT_LE(r.FreeBytes, r.TotalBytes);
    EXPECT_EQ(r.RootName, "/");
    // The record holds the kind as the number 3, while a Volume holds the character '3'.
    EXPECT_EQ(r.DriveType, 3u);
    EXPECT_FALSE(r.FileSystemName.empty());
    EXPECT_TRUE(r.FileSystemFlags & kFsCaseSensitive);
    EXPECT_TRUE(r.FileSystemFlags & kFsCasePreserved);
    EXPECT_EQ(r.MaxNameLength, vfs.f_namemax);
    EXPECT_GE(r.SectorSize, 512u);
    EXPECT_GT(r.ClusterSize, 0u);
    EXPECT_NE(r.SerialNumber, 0u);
    // The two shares must add up exactly. Rounding each by itself could break that: 666.5 and
    // 333.5 would become 667 and 334, which makes 1001.
    EXPECT_EQ(r.UsedPerMille + r.FreePerMille, 1000u);
    EXPECT_EQ(DxDriveInfo("/no/such/drive/", r).Code, kDriveNotReady);
}

TEST(Volumes, MountTableIsParsedAndClassified) {
    // The file system type follows the lone "-", not a fixed column: the /run/user/1000 row has an
    // extra "shared:5" before it. Thirteen rows go in and eleven volumes come out, as proc and the
    // squashfs row are dropped.
    const std::string table =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "40 28 0:40 / /media/user/My\\040Stick rw - vfat /dev/sdz1 rw\n"
        "41 28 2:0 / /mnt/floppy rw - vfat /dev/fd0 rw\n"
        "42 28 0:42 / /srv/share rw - nfs4 server:/export rw\n"
        "43 28 0:43 / /mnt/cd ro - iso9660 /dev/sr0 ro\n"
        "44 28 0:44 / /run/user/1000 rw shared:5 - tmpfs tmpfs rw\n"
        "45 28 0:45 / /home/user/remote rw - fuse.sshfs host:/ rw\n"
        "46 28 0:46 / /weird rw - mysteryfs none rw\n"
        "47 28 0:47 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "48 28 8:17 / /media/user/USB rw - vfat /dev/sdb1 rw\n"
        "49 28 179:1 / /media/user/SDCARD rw - exfat /dev/mmcblk0p1 rw\n"
        "50 28 8:1 / /data rw - xfs /dev/sda1 rw\n";
    // A sysfs with a USB disk (reporting itself as not removable, as many do), a card
    // reader reporting removable media, and a fixed disk.
    testing_support::TempDir sys;
    // Lays out one partition as sysfs does: dev/block/8:17 links to the folder sdb1, while
    // "removable" lies one level up in sdb. A reader has to follow the link and then climb from
    // the partition to its disk.
    auto device = [&](const std::string& numbers, const std::string& disk, const std::string& part,
                      const char* removable) {
        const std::string diskPath = sys / ("devices/" + disk);
        std::filesystem::create_directories(diskPath + "/" + part);
        testing_support::WriteFile(diskPath + "/removable", removable);
        testing_support::WriteFile(diskPath + "/" + part + "/partition", "1");
        std::filesystem::create_directories(sys / "dev/block");
        std::filesystem::create_directory_symlink(diskPath + "/" + part, sys / ("dev/block/" + numbers));
    };
    // The flag says "0" here, yet kind '2' is expected, so the "usb1" in the device path has to
    // decide. The card below has no USB in its path and relies on its flag "1"; the last disk has
    // neither and stays '3'.
    device("8:17", "pci0000:00/usb1/1-1/host6/block/sdb", "sdb1", "0");
    device("179:1", "platform/mmc0/block/mmcblk0", "mmcblk0p1", "1");
    device("8:1", "pci0000:00/ata1/host0/block/sda", "sda1", "0");
    auto volumes = ParseMountTable(table, sys.Path());
    std::vector<std::pair<std::string, char>> got;
    for (const Volume& v : volumes) got.emplace_back(v.Root, v.Kind);
    // Volumes keep the order of the table. My Stick is '3' although it is vfat, since its number
    // 0:40 has no entry in this sysfs.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, char>>{
                       {"/", '3'}, {"/media/user/My Stick/", '3'}, {"/mnt/floppy/", '1'},
                       {"/srv/share/", '4'}, {"/mnt/cd/", '5'}, {"/run/user/1000/", '6'},
                       {"/home/user/remote/", '4'}, {"/weird/", '0'}, {"/media/user/USB/", '2'},
                       {"/media/user/SDCARD/", '2'}, {"/data/", '3'}}));
}

// What the drive lists show comes first, "/" ahead of everything, each drive once; the
// rest stays for kind look-ups, one entry per mount point.
TEST(Volumes, DrivesAUserStoresFilesOnComeFirstEachOnce) {
    testing_support::TempDir sys;
    testing_support::MakeFakeSysfs(sys.Path());
    auto volumes = ParseMountTable(testing_support::DesktopMountTable("/home", "/media/user/STICK"), sys.Path());
    const size_t listed = OrderDrives(volumes, "/home/user");
    std::vector<std::pair<std::string, char>> shown, others;
    // Entries before the returned count are the listed drives. Comparing both halves in full also
    // catches a mount that was lost or landed on the wrong side.
    for (size_t i = 0; i < volumes.size(); ++i) (i < listed ? shown : others).emplace_back(volumes[i].Root, volumes[i].Kind);
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, char>>{
                         {"/", '3'}, {"/home/", '3'}, {"/boot/efi/", '3'}, {"/data/", '3'}, {"/mnt/share/", '4'},
                         {"/media/cdrom/", '5'}, {"/media/user/STICK/", '2'}}));
    EXPECT_EQ(others, (std::vector<std::pair<std::string, char>>{
                          {"/run/", '6'}, {"/sys/fs/cgroup/", '6'}, {"/dev/shm/", '6'}, {"/var/log/", '3'},
                          {"/run/user/1000/", '6'}, {"/var/lib/docker/overlay2/abc/merged/", '3'},
                          {"/srv/music/", '3'}, {"/tmp/", '6'}, {"/mnt/iso/", '5'}, {"/mnt/image/", '3'},
                          {"/mnt/stick-again/", '2'}, {"/mnt/photos/", '2'}}));
}

TEST(Volumes, HomeOnTheRootDriveOrOnAMemoryDrive) {
    // "/" stands last in the table, so its first place in the results must come from the ordering.
    const std::string table =
        "1 0 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "2 0 0:41 / /home/live rw - tmpfs tmpfs rw\n"
        "3 0 0:42 / / rw - overlay overlay rw\n";
    struct Case {
        const char* Home;
        std::vector<std::string> Shown;
    };
    // A memory drive is listed only when the home folder lies on it: /home/live brings in its
    // tmpfs, with or without a closing slash, while /run/user/1000 stays out. An empty home adds
    // nothing.
    for (const Case& c : {Case{"/root", {"/"}}, Case{"/home/live", {"/", "/home/live/"}},
                          Case{"/home/live/", {"/", "/home/live/"}}, Case{"", {"/"}}}) {
        auto volumes = ParseMountTable(table, "/nonexistent");
        const size_t listed = OrderDrives(volumes, c.Home);
        std::vector<std::string> shown;
        for (size_t i = 0; i < listed; ++i) shown.push_back(volumes[i].Root);
        EXPECT_EQ(shown, c.Shown) << c.Home;
        // Drives that are not listed remain in the vector behind the count.
        EXPECT_EQ(volumes.size(), 3u) << c.Home;
    }
}

// Free Space counts what the user may still write; its share must count the same.
TEST(Volumes, PercentFreeIsTheShareOfTheSpaceAUserMayWrite) {
    testing_support::ReservedDisk disk(40);
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a loop disk here";
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(disk.Root().c_str(), &vfs), 0);
    // Checks the disk before the code: users must get less than 70% of the free blocks, for
    // example under 700 of 1000. With a smaller gap, a share worked out from f_bfree could pass
    // unnoticed.
    ASSERT_LT(vfs.f_bavail * 10, vfs.f_bfree * 7) << "the disk keeps blocks for root";
    DriveRecord r;
    ASSERT_EQ(DxDriveInfo(disk.Root(), r), stamina::Failure{});
    const double shareOfSize = static_cast<double>(r.FreeBytes) / static_cast<double>(r.TotalBytes);
    // The tolerance is one step of a per mille value.
    EXPECT_NEAR(r.FreePerMille / 1000.0, shareOfSize, 0.001);
    EXPECT_EQ(r.UsedPerMille + r.FreePerMille, 1000u);
}

// Sticks are named by their users: blanks, tabs, newlines and backslashes come
// escaped in the table, other bytes (not UTF-8 either) as they are.
TEST(Volumes, AStickNamedByItsUserIsListedUnderItsOwnName) {
    testing_support::TempDir sys;
    testing_support::MakeFakeSysfs(sys.Path());
    // The doubled backslashes put a real backslash and three octal digits into the table: 040 is a
    // blank, 011 a tab, 012 a newline and 134 a backslash. The brackets, star and question mark
    // must come through as plain characters.
    const std::string table = std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n") +
                              "2 1 8:17 / /media/u/-My\\040Stick\\011[1]\\012*?\\134\xff rw - vfat /dev/sdb1 rw\n";
    auto volumes = ParseMountTable(table, sys.Path());
    // Stops the test unless both drives are listed, since volumes[1] is read next.
    ASSERT_EQ(OrderDrives(volumes, "/root"), 2u);
    EXPECT_EQ(volumes[1].Root, "/media/u/-My Stick\t[1]\n*?\\\xff/");
    EXPECT_EQ(volumes[1].Kind, '2');
}

// Unknown drives count as removable: pieces written there must survive the disk being
// taken away at once.
TEST(Volumes, OnlyCarriedAwayDrivesTakeTheRemovableFlow) {
    const std::pair<char, bool> cases[] = {{'0', true},  {'1', true},  {'2', true}, {'3', false},
                                           {'4', true},  {'5', false}, {'6', false}};
    for (const auto& [kind, removable] : cases) EXPECT_EQ(TakesRemovableFlow(kind), removable) << kind;

    testing_support::TempDir sys;
    testing_support::MakeFakeSysfs(sys.Path());
    // Joins classification and decision: the kinds now come from a parsed table instead of being
    // written out by hand.
    const std::string table = std::string("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n") +
                              "2 1 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n";
    auto volumes = ParseMountTable(table, sys.Path());
    ASSERT_EQ(OrderDrives(volumes, "/root"), 2u);
    EXPECT_FALSE(TakesRemovableFlow(volumes[0].Kind));
    EXPECT_TRUE(TakesRemovableFlow(volumes[1].Kind));
}
