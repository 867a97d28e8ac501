/*
 * Gives tests real files, a look into folders and /proc, and child processes. File helpers report
 * a failed write to googletest, while the others tell of failure by their return value. RunProgram
 * and RunProgramInto wait for a program to end; KillWhenStalled instead forks the test itself and
 * kills the copy at a point the work chooses.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace testing_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    // The iterator enters a folder only on increment, after the body has given the owner access to
    // it. Symbolic links are skipped because permissions() follows them and would change their
    // targets.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    // The standard fixes the mt19937 sequence, so a seed gives the same bytes everywhere.
    for (char& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

bool WriteSparseFile(const std::string& path, const std::string& head, int64_t size) {
    WriteFile(path, head);
    // truncate() also shortens: a `size` below the length of `head` cuts the head off there.
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

bool HasUnnamedFiles(const std::string& folder) {
    // The nameless file vanishes on close, so the probe leaves nothing in the folder.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    ::closedir(dir);
    // readdir() gives names in no particular order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

int64_t LargestOpenFile(int pid, uint64_t except) {
    int64_t largest = -1;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const std::string& fd : FolderNames(fds)) {
        struct stat st {};
        // stat() follows the /proc link to the open file itself, so a file already deleted or
        // never named is measured too. An empty file counts as 0, which keeps it apart from -1 for
        // none.
        if (::stat((fds + "/" + fd).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino != except)
            largest = std::max<int64_t>(largest, st.st_size);
    }
    return largest;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& folder) { return RunProgramInto(argv, folder, {}); }

int RunProgramInto(const std::vector<std::string>& argv, const std::string& folder, const std::string& output) {
    // execvp() wants writable char pointers, so they point into this copy, which must not change
    // once args is filled.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!output.empty()) {
            // Opened before the chdir() below, so a relative `output` is taken from the caller's
            // folder, not from `folder`.
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gives -1; 126 means the child's redirection or chdir() failed,
    // 127 that the program could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool KillWhenStalled(const std::function<void(const std::function<void()>& stall)>& work, int& status,
                     const std::function<void()>& meanwhile) {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The child reports with one byte and then sleeps until killed. If `work` returns without
        // stalling, the child leaves through _exit(), so the test's destructors and exit handlers
        // don't run twice.
        work([&] {
            if (::write(ready[1], "k", 1) != 1) ::_exit(3);
            for (;;) ::pause();
        });
        ::_exit(1);
    }
    ::close(ready[1]);
    char got = 0;
    // Blocks until the byte comes or the child ends. The parent has closed its own write end, so a
    // child that exits first gives end of file, read() returns 0 and the result is false.
    const bool stalled = ::read(ready[0], &got, 1) == 1;
    ::close(ready[0]);
    // Runs while the child is still alive and asleep, so its open files can be examined before the
    // kill.
    if (stalled && meanwhile) meanwhile();
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return stalled;
}

}  // namespace testing_support
