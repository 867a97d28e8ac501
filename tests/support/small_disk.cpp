/*
 * Mounts a tmpfs of a given size on a temporary folder and measures what is left on it. path_ and
 * mounted_ tell the destructor how far the constructor came.
 */
#include "small_disk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

namespace testing_support {

SmallDisk::SmallDisk(int64_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-disk-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (path_.empty()) return;
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

int64_t SmallDisk::FreeBytes() const {
    struct statvfs st {};
    if (::statvfs(path_.c_str(), &st) != 0) return -1;
    // f_bavail counts blocks of f_frsize bytes: 256 blocks of 4096 give 1,048,576. Without the
    // mount, this measures the disk that holds the folder.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

}  // namespace testing_support
