#include "cli.h"

#include "command.h"
#include "help_format.h"
#include "progress_line.h"
#include "text_out.h"
#include "stamina.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdio_ext.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

namespace cli {
namespace {

struct CommandEntry {
    std::string_view Name;
    AddCommand Add;
};

constexpr std::array kCommands{
    CommandEntry{"split", AddSplit},
    CommandEntry{"join", AddJoin},
    CommandEntry{"compare", AddCompare},
    CommandEntry{"crc", AddCrc},
    CommandEntry{"header", AddHeader},
    CommandEntry{"verify", AddVerify},
    CommandEntry{"repair", AddRepair},
    CommandEntry{"encrypt", AddEncrypt},
    CommandEntry{"decrypt", AddDecrypt},
    CommandEntry{"quicksplit", AddQuickSplit},
};

constexpr const char* kExitCodes =
    "Exit codes:\n"
    "  0    done (verify and compare: no fault found)\n"
    "  1    the work failed or found a fault; the reason is on standard error\n"
    "  2    wrong command line\n"
    "  130  stopped by Ctrl+C (SIGINT) or SIGTERM; nothing half-written is left\n"
    "\n"
    "Without a command the window starts; it takes --data-folder (work in\n"
    "~/.local/share/vantrel), --self-check and a file to open on its tab\n"
    "(vantrel -- FILE when the name starts with \"-\").\n";

}  // namespace

bool WantsCommandLine(std::span<char* const> arguments) {
    if (arguments.empty()) return false;
    const std::string_view first = arguments.front();
    // The window takes only these two and a file; any other option is the command
    // line's to answer or refuse.
    if (first == "--data-folder" || first == "--self-check") return false;
    if (first == "--" && arguments.size() == 2) return false;
    if (first.starts_with('-')) return true;
    for (const CommandEntry& command : kCommands)
        if (command.Name == first) return true;
    // A word that names no file is a command, perhaps mistyped: a script that typed
    // one must never get the window.
    struct stat st {};
    return ::lstat(arguments.front(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

namespace {

// Edits between two words (insertions, deletions, substitutions).
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool IsCommand(std::string_view word) {
    return std::any_of(kCommands.begin(), kCommands.end(), [&](const CommandEntry& c) { return c.Name == word; });
}

int UnknownCommand(std::string_view word) {
    const auto nearest = std::min_element(kCommands.begin(), kCommands.end(), [&](const auto& a, const auto& b) {
        return EditDistance(word, a.Name) < EditDistance(word, b.Name);
    });
    std::fprintf(stderr, "vantrel: unknown command \"%s\"; the nearest is \"%s\" (see vantrel --help)\n",
                 LineText(word).c_str(), std::string(nearest->Name).c_str());
    return kUsage;
}

}  // namespace

int Fail(const std::string& reason) {
    if (StopRequested()) {
        std::fputs("vantrel: stopped\n", stderr);
        return kCancelled;
    }
    // Names in a reason may come from a forged header: they never reach the terminal raw.
    std::fprintf(stderr, "vantrel: %s\n", LineText(reason).c_str());
    return kFailed;
}

int StatSourceFile(const std::string& file, struct stat& st) {
    if (::stat(file.c_str(), &st) != 0)
        return Fail(file + ": " + stamina::ErrorText(errno == ENOENT ? stamina::kFileNotFound
                                                                     : stamina::kSystemErrorBase + errno));
    if (!S_ISREG(st.st_mode))
        return Fail(file + ": " + stamina::ErrorText(S_ISDIR(st.st_mode) ? stamina::kIsAFolder : stamina::kNotARegularFile));
    return kDone;
}

int Fail(const stamina::Failure& failure) { return Fail(stamina::FailureText(failure)); }

namespace {

// Output a script reads must not be lost without a word: standard output that could
// not be written (a full disk, a closed stream) fails the run, as it does for the
// system's own tools. A closed stream nothing was written to is no fault.
int FinishOutput(int code) {
    // std::cout writes through stdout's own buffer (it is kept in step with stdio).
    const bool pending = ::__fpending(stdout) != 0;
    const bool failed = std::ferror(stdout) != 0 || std::cout.fail();
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    const int err = errno;
    if (!failed && !(closeFailed && (pending || err != EBADF))) return code;
    if (failed || err == 0)
        std::fputs("vantrel: write error\n", stderr);
    else
        std::fprintf(stderr, "vantrel: write error: %s\n", std::strerror(err));
    return code == kDone ? kFailed : code;
}

}  // namespace

int Run(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-' && !IsCommand(argv[1])) return UnknownCommand(argv[1]);
    CLI::App app{"Vantrel: cut large files into numbered pieces, join them and prove the result with CRC-32.",
                 "vantrel"};
    app.set_version_flag("--version", "vantrel 2.0");
    app.require_subcommand(1);
    app.footer(kExitCodes);
    // Set before the commands are added: each takes its parent's formatter.
    app.formatter(WrappingFormatter());
    auto common = std::make_shared<Common>();
    Work work;
    for (const CommandEntry& command : kCommands) command.Add(app, common, work);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return FinishOutput(app.exit(help));
    } catch (const CLI::CallForVersion& version) {
        return FinishOutput(app.exit(version));
    } catch (const CLI::ParseError& error) {
        // One line, as a script's log should get it.
        std::fprintf(stderr, "vantrel: %s (see vantrel --help)\n", error.what());
        return kUsage;
    }
    CatchStopSignals();
    const int code = FinishOutput(work ? work() : kUsage);
    return StopRequested() && code != kDone ? kCancelled : code;
}

}  // namespace cli
