/*
 * Mounts a folder through bindfs under a network type and takes it down with the object. Whether
 * that worked is read from the mount table, not from the program's exit code.
 */
#include "network_mount.h"

#include "test_files.h"

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace testing_support {
namespace {

// The blanks around the path keep a longer path with the same beginning from matching.
bool InMountTable(const std::string& path) {
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);)
        if (line.find(" " + path + " ") != std::string::npos) return true;
    return false;
}

}  // namespace

NetworkMount::NetworkMount(const std::string& folder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-net-XXXXXX").string();
    // Without a mount point path_ stays empty, and the destructor then has nothing to undo.
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    RunProgram({"bindfs", "-o", "subtype=sshfs,fsname=server:/share", folder, path_});
    mounted_ = InMountTable(path_);
}

NetworkMount::~NetworkMount() {
    if (path_.empty()) return;
    // Detaching works even while files are still open there, and the folder can be removed only
    // once nothing is mounted on it.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
}

std::string NetworkMount::WhyNoNamedFallback() const {
    if (!mounted_) return "needs root and bindfs for a FUSE mount";
    if (HasUnnamedFiles(path_)) return "this FUSE mount writes unnamed files";
    return {};
}

}  // namespace testing_support
