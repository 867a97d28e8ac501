// Starting the tools the benches compare against, and the file they work on.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bench {

// Runs a program (found on PATH) with its output, and its errors too when `errorsToo`,
// into `output`; no shell. Its exit code, -1 when it did not exit; `usage`, when
// given, receives what it cost.
inline int Run(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
               struct rusage* usage = nullptr, bool errorsToo = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 1) < 0 || (errorsToo && ::dup2(fd, 2) < 0)) ::_exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage ignored {};
    if (::wait4(pid, &status, 0, usage ? usage : &ignored) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What one run of a program cost: processor time (user and system), which the load of
// the machine barely changes, and the peak resident set; and its exit code.
struct Cost {
    double Cpu = 0;
    long KiB = 0;
    int Code = -1;
};

// Runs a program as Run does and waits for it alone: its cost.
inline Cost Measure(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                    bool errorsToo = false) {
    struct rusage usage {};
    Cost cost;
    cost.Code = Run(argv, output, &usage, errorsToo);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    cost.Cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost.KiB = usage.ru_maxrss;
    return cost;
}

// `mib` MiB of pseudo-random bytes: no holes, so every block is read.
inline void WriteRandomFile(const std::string& path, int mib) {
    std::mt19937_64 gen(25);
    std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::exit(1);
    for (int i = 0; i < mib; ++i) {
        for (uint64_t& word : block) word = gen();
        const auto size = static_cast<ssize_t>(block.size() * sizeof(uint64_t));
        if (::write(fd, block.data(), static_cast<size_t>(size)) != size) std::exit(1);
    }
    ::close(fd);
}

}  // namespace bench
