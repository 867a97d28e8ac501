/*
 * Makes a temporary folder with an ext4 image mounted inside it. The destructor undoes as much as
 * was reached: folder_ is set once there is a folder to remove, mounted_ once there is a disk to
 * unmount first.
 */
#include "reserved_disk.h"

#include "test_files.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace testing_support {

ReservedDisk::ReservedDisk(int reservedPercent) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-ext4-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    const std::string image = folder_ + "/disk.img", mountPoint = folder_ + "/disk";
    std::error_code ec;
    std::filesystem::create_directory(mountPoint, ec);
    WriteFile(image, "");
    // Grows the empty image to 8,388,608 bytes as a hole, giving mkfs.ext4 its size.
    std::filesystem::resize_file(image, 8 << 20, ec);
    if (ec) return;
    mounted_ = RunProgram({"mkfs.ext4", "-q", "-F", "-m", std::to_string(reservedPercent), image}) == 0 &&
               RunProgram({"mount", "-o", "loop", image, mountPoint}) == 0;
}

ReservedDisk::~ReservedDisk() {
    if (folder_.empty()) return;
    if (mounted_) ::umount2((folder_ + "/disk").c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace testing_support
