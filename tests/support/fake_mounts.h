// A desktop's mount table as the kernel shows it (/proc/self/mountinfo form) and a
// sysfs folder with its block devices, for the tests of the drive table and lists.
#pragma once

#include <string>

namespace testing_support {

// Block devices under `sys`: 8:17 a partition of a USB stick (which, as many do,
// does not call itself removable) and 8:1 a partition of a fixed SATA disk.
void MakeFakeSysfs(const std::string& sys);

// The table: "/" and the home drive `home` on one btrfs disk (after /run, /dev/shm
// and others, as the kernel lists them), /dev/shm mounted twice, /sys/fs/cgroup, the
// session's tmpfs, a tmpfs /tmp, a container overlay, bind mounts and a subvolume of
// the system disk, an EFI partition, a data disk (8:1), a network share, an optical
// drive, loop-mounted images; and when `stick` is not empty, the stick (8:17) on that
// folder with two bind mounts of it.
std::string DesktopMountTable(const std::string& home, const std::string& stick);

}  // namespace testing_support
