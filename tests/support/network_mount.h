// A folder that the mount table shows as a network file system: a FUSE bind mount
// (bindfs) of a real folder with the type "fuse.sshfs".
#pragma once

#include <string>

namespace testing_support {

// Mounts `folder` on a fresh mount point; unmounted and removed at the end. Needs
// root and bindfs; elsewhere Mounted() is false and the test should skip.
class NetworkMount {
public:
    explicit NetworkMount(const std::string& folder);
    ~NetworkMount();
    NetworkMount(const NetworkMount&) = delete;
    NetworkMount& operator=(const NetworkMount&) = delete;

    bool Mounted() const { return mounted_; }
    // Why the mount cannot show the hidden-name fallback of files written without a
    // name (not mounted, or the mount has such files after all); "" when it can.
    std::string WhyNoNamedFallback() const;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace testing_support
