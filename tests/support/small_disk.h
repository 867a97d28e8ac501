// A small RAM disk of its own for the tests that fill a disk half-way.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

// A tmpfs of `bytes` mounted on a fresh folder, unmounted and removed at the end.
// Mounting needs root (or CAP_SYS_ADMIN); elsewhere Mounted() is false and the
// test should skip.
class SmallDisk {
public:
    explicit SmallDisk(int64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Bytes still free on the disk.
    int64_t FreeBytes() const;

private:
    std::string path_;
    bool mounted_ = false;
};

}  // namespace testing_support
