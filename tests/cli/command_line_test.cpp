// The command line as scripts see it: usage errors, help, crc and its JSON.
#include "cli_checks.h"
#include "run_program.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>

using clitest::RunVantrel;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Whether `text` parses as JSON, by the same tool a script would use.
bool ParsesAsJson(const std::string& text, const TempDir& dir) {
    WriteFile(dir / "doc.json", text);
    return testing_support::RunProgram({"python3", "-m", "json.tool", dir / "doc.json", dir / "parsed.json"}, dir.Path()) == 0;
}

}  // namespace

TEST(CommandLine, WrongCommandLinesGiveOneLineAndCodeTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"crc"},                              // a required file missing
        {"crc", "--no-such-option", "a"},     // an unknown option
        {"crc", "--format=octal", "a"},       // a value outside its choices
        {"--no-such-option"},                 // an unknown option before any command
    };
    for (const auto& args : cases) {
        const clitest::Ran ran = RunVantrel(args);
        EXPECT_EQ(ran.Code, 2) << args.back();
        EXPECT_TRUE(ran.Out.empty()) << args.back();
        ASSERT_FALSE(ran.Err.empty()) << args.back();
        EXPECT_EQ(ran.Err.find('\n'), ran.Err.size() - 1) << "one line: " << ran.Err;
        EXPECT_EQ(ran.Err.rfind("vantrel: ", 0), 0u) << ran.Err;
    }
}

TEST(CommandLine, HelpListsTheCommandsAndTheExitCodes) {
    const clitest::Ran ran = RunVantrel({"--help"});
    EXPECT_EQ(ran.Code, 0);
    for (const char* text : {"crc", "Exit codes:", "130", "--data-folder"})
        EXPECT_NE(ran.Out.find(text), std::string::npos) << text;
    const clitest::Ran version = RunVantrel({"--version"});
    EXPECT_EQ(version.Code, 0);
    EXPECT_EQ(version.Out, "vantrel 2.0\n");
}

TEST(CommandLine, CrcPrintsTheProgramsFormAndThePlainForm) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(3 << 20, 7);
    WriteFile(dir / "data.bin", data);
    WriteFile(dir / "empty", "");
    const clitest::Ran ran = RunVantrel({"crc", "data.bin", "empty"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    // Upper case without leading zeros, as the windows show it.
    EXPECT_EQ(ran.Out, clitest::CrcHex(data, "%X") + "  data.bin\n0  empty\n");
    const clitest::Ran plain = RunVantrel({"crc", "--format=plain", "data.bin"}, dir.Path());
    EXPECT_EQ(plain.Out, clitest::CrcHex(data, "%08x") + "  data.bin\n");
    EXPECT_TRUE(plain.Err.empty()) << "no progress line off a terminal: " << plain.Err;
}

TEST(CommandLine, CrcPlainLinesEscapeNamesAsTheChecksumToolsDo) {
    TempDir dir;
    WriteFile(dir / "a\nb", "x");
    const clitest::Ran ran = RunVantrel({"crc", "--format=plain", "a\nb"}, dir.Path());
    EXPECT_EQ(ran.Code, 0);
    EXPECT_EQ(ran.Out, "\\" + clitest::CrcHex("x", "%08x") + "  a\\nb\n");
}

TEST(CommandLine, CrcNamesAFileItCannotReadAndGoesOn) {
    TempDir dir;
    WriteFile(dir / "there", "abc");
    const clitest::Ran ran = RunVantrel({"crc", "missing", "there"}, dir.Path());
    EXPECT_EQ(ran.Code, 1);
    EXPECT_NE(ran.Err.find("missing"), std::string::npos) << ran.Err;
    EXPECT_EQ(ran.Out, clitest::CrcHex("abc", "%X") + "  there\n");
}

TEST(CommandLine, CrcJsonParsesEvenForNamesThatAreNotUtf8) {
    TempDir dir;
    const std::string odd = std::string("caf\xE9 \"q\"\t\\", 10);
    WriteFile(dir / odd, "abc");
    WriteFile(dir / "-dash", "");
    const clitest::Ran ran = RunVantrel({"crc", "--json", "--", odd, "-dash", "gone"}, dir.Path());
    EXPECT_EQ(ran.Code, 1);
    EXPECT_TRUE(ParsesAsJson(ran.Out, dir)) << ran.Out;
    EXPECT_NE(ran.Out.find("\"crc32\": \"" + clitest::CrcHex("abc", "%08x") + "\""), std::string::npos) << ran.Out;
    EXPECT_NE(ran.Out.find("\"name\": \"-dash\""), std::string::npos) << ran.Out;
    EXPECT_NE(ran.Out.find("\"error\""), std::string::npos) << ran.Out;
}

// Output a script reads is never lost without a word: a full disk or a closed
// standard output fails the command with "write error", as with the system's tools.
TEST(CommandLine, OutputThatCannotBeWrittenFailsWithWriteError) {
    TempDir dir;
    WriteFile(dir / "f.bin", testing_support::RandomBytes(5000, 3));
    ASSERT_EQ(RunVantrel({"split", "-q", "f.bin", "-s", "2000"}, dir.Path()).Code, 0);
    const std::vector<std::vector<std::string>> commands = {
        {"crc", "f.bin"},      {"crc", "--json", "f.bin"},      {"header", "f.001"},
        {"header", "--json", "f.001"}, {"verify", "f.001"},    {"verify", "--json", "f.001"},
        {"compare", "f.bin", "f.001"}, {"compare", "--json", "f.bin", "f.001"}, {"--help"},
    };
    for (const char* redirect : {"> /dev/full", ">&-"}) {
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front() + " " + args.back() + " " + redirect);
            std::vector<std::string> argv{"/bin/sh", "-c", std::string("\"$0\" \"$@\" ") + redirect, clitest::Program()};
            argv.insert(argv.end(), args.begin(), args.end());
            const clitest::Ran ran = clitest::RunTool(argv, dir.Path());
            EXPECT_EQ(ran.Code, 1) << ran.Err;
            EXPECT_NE(ran.Err.find("vantrel: write error"), std::string::npos) << ran.Err;
        }
    }
    // Nothing was written to the closed output: a usage error keeps its own code.
    const clitest::Ran quiet = clitest::RunTool(
        {"/bin/sh", "-c", "\"$0\" \"$@\" >&-", clitest::Program(), "crc", "--no-such-option"}, dir.Path());
    EXPECT_EQ(quiet.Code, 2) << "a usage error keeps its code";
}

// Help is wrapped to the terminal's width, 80 columns when it goes to no terminal,
// with nothing of it lost.
TEST(CommandLine, HelpIsWrappedToTheWidth) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"split", "--help"},
                                                 {"join", "--help"}, {"verify", "--help"}}) {
        const clitest::Ran ran = RunVantrel(args);
        EXPECT_EQ(ran.Code, 0) << args.front();
        for (const std::string& line : clitest::Lines(ran.Out)) EXPECT_LE(line.size(), 80u) << args.front() << ": " << line;
        // The words as one line, blanks of the layout made one.
        std::string words;
        for (const char c : ran.Out)
            if (!(c == ' ' || c == '\n') || (!words.empty() && words.back() != ' ')) words += c == '\n' ? ' ' : c;
        const char* kept = args.front() == "join" ? "the file takes its name only once its CRC-32"
                                                  : args.front() == "split" ? "each with a 512-byte header"
                                                                             : "--help";
        EXPECT_NE(words.find(kept), std::string::npos) << ran.Out;
    }
}
