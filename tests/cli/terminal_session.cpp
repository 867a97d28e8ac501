/*
 * Runs a program on a new pseudo-terminal, types the answers as prompts appear, and gathers the
 * screen text, exit code and echo state. The parent loop polls, reads, then recounts the prompts
 * on the whole screen. After the loop it waits for the child, reads the terminal settings and
 * closes the descriptor, in that order, as the settings need it open.
 */
#include "terminal_session.h"

#include "run_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace clitest {
namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes after each match, so matches never overlap; part must not be empty, or
    // the position would never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

Session RunOnTerminal(const std::vector<std::string>& args, const std::string& folder,
                      const std::vector<std::string>& answers) {
    std::vector<std::string> argv{Program()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    // These pointers lead into the strings of argv, which must stay unchanged until execv.
    for (std::string& arg : argv) argp.push_back(arg.data());
    argp.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) throw std::runtime_error("forkpty");
    if (pid == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::execv(argp[0], argp.data());
        ::_exit(127);
    }
    Session session;
    size_t typed = 0;
    // Only a guard against a program that waits for ever; no result depends on it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (;;) {
        pollfd fd{terminal, POLLIN, 0};
        const int ready = ::poll(&fd, 1, 200);
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;   // EIO: the program closed its side
        session.Screen.append(buffer, static_cast<size_t>(got));
        // Recounting everything catches a prompt split between reads: "Passw" then "ord: " counts
        // once complete.
        const size_t prompts = Count(session.Screen, "Password: ") + Count(session.Screen, "Again: ");
        for (; typed < prompts && typed < answers.size(); ++typed) {
            // Ctrl+C goes without Enter.
            const std::string keys = answers[typed] == "\x03" ? answers[typed] : answers[typed] + "\n";
            if (::write(terminal, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
        }
    }
    const int code = WaitFor(pid);
    termios settings {};
    session.EchoAfter = ::tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    ::close(terminal);
    session.Code = code == 128 + SIGKILL ? -1 : code;
    return session;
}

}  // namespace clitest
