// The argument vectors the control hands zip and unzip, checked without running either.
#include "zip_arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace corvzip;

namespace {

using Strings = std::vector<std::string>;

Strings Plain(const QList<QByteArray>& list) {
    Strings out;
    for (const QByteArray& a : list) out.push_back(a.toStdString());
    return out;
}

QList<QByteArray> Bytes(const Strings& list) {
    QList<QByteArray> out;
    for (const std::string& a : list) out << QByteArray::fromStdString(a);
    return out;
}

// A run folder and archive path with blanks: each must stay one argument.
const std::string kArchive = "/data/my files/t.zip";
const std::string kRun = "/data/my files/.corvzip-Ab12";
const std::string kResult = kRun + "/result.zip";

struct ZipCase {
    const char* Name;
    const char* Options;
    bool ArchiveExists;
    const char* Files;
    Strings Names;
    Strings Argv;     // after the program
    Strings Input;
};

void PrintTo(const ZipCase& c, std::ostream* os) { *os << c.Name; }

class ZipArguments : public ::testing::TestWithParam<ZipCase> {};

TEST_P(ZipArguments, ArgvAndInput) {
    const ZipCase& c = GetParam();
    const ZipRun run{c.Options,       QString::fromStdString(kArchive), c.ArchiveExists, QString::fromStdString(kRun),
                     QString::fromStdString(kResult), QString::fromUtf8(c.Files), Bytes(c.Names)};
    const ChildCommand command = ZipArgv(run);
    Strings expected{CORVZIP_ZIP_PROGRAM};
    expected.insert(expected.end(), c.Argv.begin(), c.Argv.end());
    EXPECT_EQ(Plain(command.Argv), expected);
    EXPECT_EQ(Plain(command.Input), c.Input);
}

const Strings kOut{"--out", kResult, kArchive};

INSTANTIATE_TEST_SUITE_P(
    Table, ZipArguments,
    ::testing::Values(
        // "-S" and "-R" are the control's own (its expansion found the names); the rest
        // passes on, names go on standard input with zip's wildcards off.
        ZipCase{"NewArchive", "-S -R -9", false, "*.txt", {"a.txt", "sub/.b.txt"},
                {"-9", "-b", kRun, "-MM", "-nw", "-@", kResult}, {"a.txt", "sub/.b.txt"}},
        ZipCase{"ExistingArchive", "  -r   -9 ", true, "*", {"a.txt"},
                {"-r", "-9", "-b", kRun, "-MM", "-nw", "-@", "--out", kResult, kArchive}, {"a.txt"}},
        // A name holding a line break cannot be a line of input: it goes after "--".
        ZipCase{"LineBreakName", "", true, "*", {"a.txt", "two\nlines", "-rf"},
                {"-b", kRun, "-MM", "-nw", "-@", "--out", kResult, kArchive, "--", "two\nlines"}, {"a.txt", "-rf"}},
        // Names that are not UTF-8 reach zip byte for byte.
        ZipCase{"NonUtf8Name", "", false, "*", {"caf\xe9.txt", "*?[x] 'q\".txt"},
                {"-b", kRun, "-MM", "-nw", "-@", kResult}, {"caf\xe9.txt", "*?[x] 'q\".txt"}},
        // Run folders (this run's or another's) hold no one's files.
        ZipCase{"RunFoldersLeftOut", "", true, "*", {".corvzip-Xy/old.zip", "a/.corvzip-Z/p", "a/b.corvzip-q"},
                {"-b", kRun, "-MM", "-nw", "-@", "--out", kResult, kArchive}, {"a/b.corvzip-q"}},
        // Nothing found: zip is given no archive to copy, so it says it has nothing to do.
        ZipCase{"NothingFound", "-9", true, "*.none", {".corvzip-Xy/old.zip"},
                {"-9", "-b", kRun, "-MM", "-nw", "-@", kResult}, {}},
        // "-d": the member is a literal name after "--", never an option or a pattern;
        // found names play no part.
        ZipCase{"DeleteLiteral", "-d", true, "-rf *?[x]\\y", {"a.txt"},
                {"-d", "-b", kRun, "--out", kResult, kArchive, "--", "\\-rf \\*\\?\\[x]\\\\y"}, {}},
        ZipCase{"DeleteInnerDash", "-q -d", true, "dir/a-b.txt", {},
                {"-q", "-d", "-b", kRun, "--out", kResult, kArchive, "--", "dir/a-b.txt"}, {}},
        // "-F"/"-FF": the mend goes to the run folder, and the single-disk question is answered.
        ZipCase{"Fix", "-F", true, "*", {"a.txt"}, {"-F", "-b", kRun, kArchive, "--out", kResult}, {"y"}},
        ZipCase{"FixHarder", "-v -FF -S", true, "*", {}, {"-FF", "-v", "-b", kRun, kArchive, "--out", kResult},
                {"y"}}),
    [](const ::testing::TestParamInfo<ZipCase>& info) { return std::string(info.param.Name); });

TEST(FixArguments, SameAsTheZipRunWithAFixSwitch) {
    const ZipRun run{"-FF", "/x/a.zip", true, "/x/.corvzip-1", "/x/.corvzip-1/r.zip", "", {}};
    EXPECT_EQ(Plain(FixArgv(run).Argv), Plain(ZipArgv(run).Argv));
    EXPECT_EQ(Plain(FixArgv(run).Argv),
              (Strings{CORVZIP_ZIP_PROGRAM, "-FF", "-b", "/x/.corvzip-1", "/x/a.zip", "--out", "/x/.corvzip-1/r.zip"}));
}

struct UnzipCase {
    const char* Name;
    const char* Options;
    const char* Entries;
    Strings Argv;   // after the program
};

void PrintTo(const UnzipCase& c, std::ostream* os) { *os << c.Name; }

class UnzipArguments : public ::testing::TestWithParam<UnzipCase> {};

TEST_P(UnzipArguments, Argv) {
    const UnzipCase& c = GetParam();
    const ChildCommand command = UnzipArgv({c.Options, QString::fromStdString(kArchive), QString::fromUtf8(c.Entries)});
    Strings expected{CORVZIP_UNZIP_PROGRAM};
    expected.insert(expected.end(), c.Argv.begin(), c.Argv.end());
    EXPECT_EQ(Plain(command.Argv), expected);
    EXPECT_TRUE(command.Input.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnzipArguments,
    ::testing::Values(UnzipCase{"Everything", "", "", {kArchive}},
                      UnzipCase{"Pattern", "-o  -q", "*.txt", {"-o", "-q", kArchive, "*.txt"}},
                      // "-nw" is the control's: the entry is a member name matching only itself.
                      UnzipCase{"LiteralMember", "-o -nw", "-a*b?[c].txt", {"-o", kArchive, "\\-a\\*b\\?\\[c].txt"}},
                      UnzipCase{"LiteralPlain", "-nw", "sub/file name.txt", {kArchive, "sub/file name.txt"}}),
    [](const ::testing::TestParamInfo<UnzipCase>& info) { return std::string(info.param.Name); });

}  // namespace

// The control's own file patterns; a "*" in the pattern stays a wildcard where the
// name itself holds a "*" at that place.
TEST(FilePatterns, MatchAsTheSwitchesDescribe) {
    const struct {
        const char* Pattern;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"*.txt", "a.txt", true},         {"*.TXT", "A.txt", true},      {"*.txt", "a.txt.bak", false},
        {"*.*", "noext", true},           {"a.*", "a", true},            {"a?c", "abc", true},
        {"a?c", "ac", false},             {"a*", "a*b", true},           {"*b", "a*b", true},
        {"a*b*c", "a*b*x*c", true},       {"[a].txt", "[a].txt", true},  {"[a].txt", "a.txt", false},
        {"-r*", "-rf", true},             {"*", "", true},               {"?", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.Pattern, c.Name), c.Matches) << c.Pattern << " / " << c.Name;
}
