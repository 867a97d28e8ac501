#include "plain_set_files.h"

#include "test_files.h"

#include <cstdio>
#include <filesystem>
#include <zlib.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

int SplitPlain(const std::string& file, int64_t pieceSize, const std::string& base) {
    if (RunProgram({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", std::to_string(pieceSize), "--", file,
                    base + "."}) != 0)
        return -1;
    int count = 0;
    while (count < 999) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03d", count + 1);
        if (!std::filesystem::exists(base + number)) break;
        ++count;
    }
    return count;
}

int RunProgramInto(const std::vector<std::string>& argv, const std::string& folder, const std::string& output) {
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SfvLine(const std::string& name, const std::string& path) {
    const std::string bytes = ReadFile(path);
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                              static_cast<uInt>(bytes.size()));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08lX", crc);
    return name + " " + digits;
}

}  // namespace testing_support
