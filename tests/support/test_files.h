// Real files in a private temporary folder for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // Path() + "/" + name.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
// The names in a folder, hidden ones too, sorted; none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);
// The size of the largest regular file process `pid` has open other than the file
// with inode `except`, or -1: how far a write it is doing has come.
int64_t LargestOpenFile(int pid, uint64_t except);
std::string ReadFile(const std::string& path);
// Deterministic pseudo-random bytes.
std::string RandomBytes(size_t size, uint32_t seed);
// A file of `size` bytes that starts with `head` and is a hole after it: cheap to
// make, yet a whole-file sum over it takes long enough to be cancelled.
bool WriteSparseFile(const std::string& path, const std::string& head, int64_t size);
// Whether the file system of `folder` can create a file without a name (O_TMPFILE).
bool HasUnnamedFiles(const std::string& folder);
// Runs `work` in a child process and kills it (SIGKILL) once it calls the `stall` it
// is given, which waits there to be killed; `meanwhile` runs while it waits. Whether
// the child got that far; `status` is its wait status.
bool KillWhenStalled(const std::function<void(const std::function<void()>& stall)>& work, int& status,
                     const std::function<void()>& meanwhile = {});
// Runs a program (argv[0], found on PATH) in a folder and returns its exit code.
int RunProgram(const std::vector<std::string>& argv, const std::string& folder = {});
// The same with its standard output written to the file `output` (none when empty).
// For sum files: {"sha256sum", "film.001", ...}.
int RunProgramInto(const std::vector<std::string>& argv, const std::string& folder, const std::string& output);

}  // namespace testing_support
