/*
 * Starts child processes for the command-line tests and reports how they ended. A waited run goes
 * through three pipes: the input is written, both outputs are drained together, and only then is
 * the exit status collected. A background run gets files instead of pipes and comes back as a bare
 * process id, which the caller must pass to WaitFor, or the ended child stays a zombie. Both paths
 * share one spawn routine, so each child gets the same filtered environment and a session of its
 * own.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace clitest {
namespace {

// The environment without a display, so a command that reached for a window would fail.
std::vector<std::string> Environment() {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // rfind with position 0 tests for a prefix, so DISPLAY= does not match
        // WAYLAND_DISPLAY=wayland-0 and that name needs its own test.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        out.push_back(entry);
    }
    return out;
}

// The result points into the strings of texts, which must outlive it unchanged; the closing null
// marks the end of the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

std::vector<std::string> VantrelArgs(const std::vector<std::string>& args) {
    std::vector<std::string> argv{Program()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Starts argv[0] (a path) with the environment without a display.
int Spawn(std::vector<std::string> argv, const std::string& folder, posix_spawn_file_actions_t& actions) {
    std::vector<std::string> env = Environment();
    auto argp = Pointers(argv), envp = Pointers(env);
    // File actions run in the order they were added, so the caller's redirections are opened
    // before the folder changes: a relative output path counts from the test's folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // A session of its own, as under cron or a service: no terminal to prompt on, so a
    // test never waits for the developer's keyboard.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, argp.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

}  // namespace

std::string Program() { return VANTREL_PROGRAM; }

Ran RunVantrel(const std::vector<std::string>& args, const std::string& folder, const std::string& input) {
    return RunTool(VantrelArgs(args), folder, input);
}

Ran RunTool(const std::vector<std::string>& argv, const std::string& folder, const std::string& input) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const int pid = Spawn(argv, folder, actions);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report the end of the output and the
    // loop below would not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Input first (small), then both outputs until they close.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {}
    close(in[1]);
    Ran ran;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&ran.Out, &ran.Err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A child that closes its end with nothing left to read can raise POLLHUP alone; the
            // read then returns 0, which closes this side.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Waiting before the pipes are drained could hang, as a child blocked on a full pipe never
    // exits.
    ran.Code = WaitFor(pid);
    return ran;
}

int StartVantrel(const std::vector<std::string>& args, const std::string& folder, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int pid = Spawn(VantrelArgs(args), folder, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitFor(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGINT is 2, so a program it kills gives 130.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace clitest
