// A small ext4 disk with blocks kept for root, as most system disks have: the space
// a user may still write is less than the free blocks.
#pragma once

#include <string>

namespace testing_support {

// An image with `reservedPercent` of its blocks kept for root, mounted through a loop
// device on a fresh folder; unmounted and removed at the end. Needs root, mkfs.ext4
// and loop devices; elsewhere Mounted() is false and the test should skip.
class ReservedDisk {
public:
    explicit ReservedDisk(int reservedPercent);
    ~ReservedDisk();
    ReservedDisk(const ReservedDisk&) = delete;
    ReservedDisk& operator=(const ReservedDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // The mount point, ending in "/".
    std::string Root() const { return folder_ + "/disk/"; }

private:
    std::string folder_;
    bool mounted_ = false;
};

}  // namespace testing_support
