// What the program does with the arguments that are not a command: they start the
// window, with a file to open on its tab.
#include "cli.h"
#include "failure_print.h"
#include "run_program.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

using clitest::RunTool;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

bool WantsCommandLine(std::vector<std::string> arguments) {
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    return cli::WantsCommandLine(pointers);
}

// The line of the self-check's report that starts with `label`, without it.
std::string Line(const std::string& report, const std::string& label) {
    const std::string lines = "\n" + report;
    const size_t at = lines.find("\n" + label);
    if (at == std::string::npos) return "(no " + label + ")";
    const size_t from = at + 1 + label.size();
    return lines.substr(from, lines.find('\n', from) - from);
}

}  // namespace

TEST(WindowStart, WhichArgumentsStartTheWindow) {
    TempDir dir;
    WriteFile(dir / "movie.mkv", "film");
    const struct {
        std::vector<std::string> Arguments;
        bool CommandLine;
    } cases[] = {
        {{}, false},
        {{dir / "movie.mkv"}, false},
        // A word that names no file is a command, perhaps mistyped.
        {{dir / "missing.mkv"}, true},
        {{"frob"}, true},
        {{"--data-folder", "movie.mkv"}, false},
        {{"--self-check"}, false},
        {{"--", "-x"}, false},                // a file named "-x"
        {{"--", "split"}, false},             // a file named "split"
        {{"--"}, true},                       // the command line refuses it
        {{"--", "a", "b"}, true},
        {{"-x"}, true},
        {{"--help"}, true},
        {{"split", "movie.mkv"}, true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& a : c.Arguments) joined += a + " ";
        EXPECT_EQ(WantsCommandLine(c.Arguments), c.CommandLine) << joined;
    }
}

// A mistyped command is a usage error naming the nearest command; it never starts the
// window, nor makes the window's work folders where the script runs.
TEST(WindowStart, AMistypedCommandIsAUsageErrorNamingTheNearest) {
    TempDir dir;
    const struct {
        const char* Typed;
        const char* Nearest;
    } cases[] = {{"verfy", "verify"}, {"frob", "crc"}, {"joni", "join"}, {"Split", "split"}};
    for (const auto& c : cases) {
        const clitest::Ran ran = clitest::RunVantrel({c.Typed, "x.001"}, dir.Path());
        EXPECT_EQ(ran.Code, 2) << c.Typed;
        EXPECT_EQ(ran.Err, std::string("vantrel: unknown command \"") + c.Typed + "\"; the nearest is \"" + c.Nearest +
                               "\" (see vantrel --help)\n");
        EXPECT_TRUE(ran.Out.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no work folder made in the current folder";
}

// A file named like a command in the current folder does not take the command from
// the command line.
TEST(WindowStart, ACommandStaysACommandBesideAFileOfItsName) {
    TempDir dir;
    WriteFile(dir / "split", "not a command");
    WriteFile(dir / "big.bin", testing_support::RandomBytes(3000, 4));
    const clitest::Ran ran = clitest::RunVantrel({"split", "-q", "-n", "2", "big.bin"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    EXPECT_NE(ran.Out.find("Split completed: 2 pieces"), std::string::npos) << ran.Out;
}

// The built program with --self-check reports where the file went; the program's
// icon is found beside its data when the desktop's data folders do not hold it.
TEST(WindowStart, TheFileGivenOpensOnItsTab) {
    TempDir dir;
    for (const char* folder : {"start", "start/sub", "data", "config", "empty"})
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0) << folder;
    WriteFile(dir / "start/source.bin", testing_support::RandomBytes(3000, 3));
    ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 1512, 1, dir / "start/source.bin", dir / "start/sub/p q"), stamina::Failure{});
    WriteFile(dir / "start/m.txt", "inside");
    ASSERT_EQ(testing_support::RunProgram({"zip", "-q", "./-x.zip", "m.txt"}, dir / "start"), 0);
    WriteFile(dir / "start/caf\xe9.mkv", "not UTF-8");
    const struct {
        std::vector<std::string> Arguments;
        std::string Tab, Status;
    } cases[] = {
        {{"--self-check", "--", "-x.zip"}, "tabUnzip", {}},
        // Relative to the start folder, though the data folder is entered before the window.
        {{"--data-folder", "--self-check", "sub/p q.001"}, "tabMerge", {}},
        {{"--self-check", "gone.mkv"}, "tabSplit", dir / "start/gone.mkv: The file was not found."},
        {{"--self-check", "caf\xe9.mkv"}, "tabSplit", "caf\xef\xbf\xbd.mkv: The file name is not valid UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.back());
        std::vector<std::string> argv = {"/usr/bin/env",           "QT_QPA_PLATFORM=offscreen",
                                         "XDG_DATA_DIRS=" + (dir / "empty"), "XDG_DATA_HOME=" + (dir / "data"),
                                         "XDG_CONFIG_HOME=" + (dir / "config"), clitest::Program()};
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        const clitest::Ran ran = RunTool(argv, dir / "start");
        EXPECT_EQ(ran.Code, 0) << ran.Out << ran.Err;
        EXPECT_EQ(Line(ran.Out, "main window: "), "shown") << ran.Out;
        EXPECT_EQ(Line(ran.Out, "window icon: "), "set") << ran.Out;
        EXPECT_EQ(Line(ran.Out, "tab: "), c.Tab) << ran.Out;
        if (!c.Status.empty()) {
            EXPECT_EQ(Line(ran.Out, "status: "), c.Status) << ran.Out;
        }
    }
}
