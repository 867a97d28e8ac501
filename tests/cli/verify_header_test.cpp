// vantrel verify and vantrel header, run as the built program over real pieces.
#include "cli_checks.h"
#include "failure_print.h"
#include "forged_piece.h"
#include "run_program.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <set>
#include <sstream>

using clitest::JsonHolds;
using clitest::Lines;
using clitest::RunVantrel;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr time_t kStamp = 989152489;   // the original's modification time
// A full piece is a 512-byte header and 1000 bytes of data, so the 2500-byte original gives data
// shares of 1000, 1000 and 500 bytes.
constexpr int64_t kPieceSize = 512 + 1000;

// `file` (2500 bytes of `seed`, dated kStamp + shift) in `folder`, split there into
// the three pieces `base`.001 to .003.
void SplitThree(const std::string& folder, const std::string& file, const std::string& base, uint32_t seed = 3,
                time_t shift = 0) {
    const std::string path = folder + "/" + file;
    WriteFile(path, testing_support::RandomBytes(2500, seed));
    // UTIME_OMIT leaves the access time alone. The modification time has to be set before the
    // split, so that the pieces record the known date that Iso(shift) spells out.
    struct timespec times[2] = {{0, UTIME_OMIT}, {kStamp + shift, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(stamina::WriteSplitPiece(nullptr, kPieceSize, i, path, folder + "/" + base), stamina::Failure{});
}

// kStamp + shift as the wall clock shows it.
std::string Iso(time_t shift = 0) {
    // Formatted in the local zone, so the expected text follows the machine that runs the tests
    // instead of being a fixed string.
    const time_t when = kStamp + shift;
    struct tm local {};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Holds names only, "." and ".." among them. Being a set, it makes two listings comparable
// whatever order readdir returns; a folder that cannot be opened gives an empty set.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
    ::closedir(dir);
    return names;
}

void FlipDataByte(const std::string& piece) {
    std::string bytes = ReadFile(piece);
    // Skips the header and flips one bit of data byte 321. That offset also lies within the last
    // piece's 500 data bytes, and the size stays the same, so only the content gives the change
    // away.
    bytes[512 + 321] ^= 0x20;
    WriteFile(piece, bytes);
}

}  // namespace

TEST(VerifyCommand, AnIntactSetIsOneLinePerPieceAndExitsZero) {
    TempDir dir;
    SplitThree(dir.Path(), "movie.mkv", "movie");
    const clitest::Ran ran = RunVantrel({"verify", "movie.001"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    EXPECT_TRUE(ran.Err.empty()) << "no progress line off a terminal: " << ran.Err;
    const std::string date = Iso();
    // The columns are name, place in the set, original name, date and message, split by tabs. An
    // intact piece has an empty message, hence the tab that ends each row.
    EXPECT_EQ(Lines(ran.Out), (std::vector<std::string>{"movie.001\t1 of 3\tmovie.mkv\t" + date + "\t",
                                                        "movie.002\t2 of 3\tmovie.mkv\t" + date + "\t",
                                                        "movie.003\t3 of 3\tmovie.mkv\t" + date + "\t", "No Error(s)"}));
}

// Each fault spoils the set in its own way; the row names it and the exit code is 1.
TEST(VerifyCommand, EachFaultIsAnErrorRowAndExitsOne) {
    struct Case {
        const char* What;
        std::function<void(const TempDir&)> Spoil;
        // Counted from 0, so 1 is the row of movie.002.
        size_t Row;            // the row that shows it
        std::string Shown;     // the row's start
        std::string Message;   // found in the row's message
    };
    // A spoiled piece whose header can still be read keeps its number and name columns; a missing
    // file or one without a header leaves them empty. Cutting movie.002 to 1100 bytes, for
    // example, keeps the 512-byte header and 588 of its 1000 data bytes, so the row still says "2
    // of 3".
    const std::vector<Case> cases = {
        {"a missing piece", [](const TempDir& dir) { ASSERT_EQ(::unlink((dir / "movie.002").c_str()), 0); }, 1,
         "movie.002\t\t\t\t", "File not found"},
        {"a byte flipped in the data", [](const TempDir& dir) { FlipDataByte(dir / "movie.003"); }, 2,
         "movie.003 *\t3 of 3\tmovie.mkv\t", "Data damaged"},
        {"the first piece damaged", [](const TempDir& dir) { FlipDataByte(dir / "movie.001"); }, 0,
         "movie.001 *\t1 of 3\tmovie.mkv\t", "Data damaged"},
        {"a piece cut short", [](const TempDir& dir) { ASSERT_EQ(::truncate((dir / "movie.002").c_str(), 1100), 0); },
         1, "movie.002 *\t2 of 3\t", "Piece truncated"},
        {"a piece of a set of the same name and date",
         [](const TempDir& dir) {
             TempDir other;
             // Seed 99 instead of 3 changes the bytes while name, size and date stay equal, so the
             // piece can't be told apart by those fields.
             SplitThree(other.Path(), "movie.mkv", "movie", 99);
             WriteFile(dir / "movie.002", ReadFile(other / "movie.002"));
         },
         1, "movie.002 *\t2 of 3\tmovie.mkv\t", "Piece of another set"},
        {"a piece of another file",
         [](const TempDir& dir) {
             TempDir other;
             // Here the name and the date differ as well: 3600 puts the original one hour later,
             // which the expected row shows through Iso(3600).
             SplitThree(other.Path(), "other.mkv", "other", 99, 3600);
             WriteFile(dir / "movie.002", ReadFile(other / "other.002"));
         },
         1, "movie.002 * *\t2 of 3\tother.mkv\t" + Iso(3600), "File name mismatch"},
        {"the third piece under the second's name",
         [](const TempDir& dir) { WriteFile(dir / "movie.002", ReadFile(dir / "movie.003")); }, 1,
         "movie.002 *\t3 of 3\t", "Wrong piece number"},
        {"no header", [](const TempDir& dir) { WriteFile(dir / "movie.003", std::string(1512, 'x')); }, 2,
         "movie.003\t\t\t\t", "Not a Vantrels file header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        // Every case spoils a fresh set, so no fault carries over into the next one.
        SplitThree(dir.Path(), "movie.mkv", "movie");
        c.Spoil(dir);
        const clitest::Ran ran = RunVantrel({"verify", "movie.001"}, dir.Path());
        EXPECT_EQ(ran.Code, 1);
        EXPECT_EQ(ran.Err.rfind("vantrel: ", 0), 0u) << ran.Err;
        const std::vector<std::string> lines = Lines(ran.Out);
        // Three rows and the total, even when a piece is missing or unreadable. Stopping here on a
        // mismatch also keeps the indexing below within bounds.
        ASSERT_EQ(lines.size(), 4u) << ran.Out;
        EXPECT_EQ(lines[c.Row].rfind(c.Shown, 0), 0u) << lines[c.Row];
        EXPECT_NE(lines[c.Row].find(c.Message), std::string::npos) << lines[c.Row];
        // The foreign piece counts twice, matching the two stars in its row; every other case has
        // one error.
        const int errors = std::string(c.What) == "a piece of another file" ? 2 : 1;
        EXPECT_EQ(lines[3], std::to_string(errors) + " Error(s)");
    }
}

TEST(VerifyCommand, JsonHoldsEveryRowAndTheErrorCount) {
    TempDir dir;
    SplitThree(dir.Path(), "movie.mkv", "movie");
    // With the last piece gone its row must still appear, so the set's length has to come from the
    // pieces that remain.
    ASSERT_EQ(::unlink((dir / "movie.003").c_str()), 0);
    const clitest::Ran ran = RunVantrel({"verify", "--json", "movie.001"}, dir.Path());
    EXPECT_EQ(ran.Code, 1);
    EXPECT_TRUE(JsonHolds(ran.Out,
                          "d['errors'] == 1 and len(d['pieces']) == 3 and "
                          "d['pieces'][0] == {'name': 'movie.001', 'number': 1, 'count': 3, 'original_name': "
                          "'movie.mkv', 'date': '" + Iso() + "', 'message': '', 'error': False} and "
                          "d['pieces'][2] == {'name': 'movie.003', 'number': None, 'count': None, 'original_name': "
                          "None, 'date': None, 'message': 'File not found', 'error': True}",
                          dir))
        << ran.Out;
}

// A forged header's name is shown as text, escaped so that it can neither break the
// line nor reach the terminal, and never used as a path.
TEST(VerifyCommand, ACraftedNameIsShownNeverUsed) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "set").c_str(), 0700), 0);
    SplitThree(dir / "set", "movie.mkv", "movie");
    const std::string crafted = "../../victim\n\x1b[2J\xff";
    // All three headers get the same name, because one differing piece would be reported as a
    // mismatch and the exit code would not be 0.
    for (int i = 1; i <= 3; ++i) testing_support::ForgeHeaderName(dir / ("set/movie" + stamina::PieceExtension(i)), crafted);
    // Taken after forging and before the first run, so any file the command created, renamed or
    // removed in either folder would show as a difference.
    const std::set<std::string> before = Listing(dir.Path()), setBefore = Listing(dir / "set");
    const clitest::Ran ran = RunVantrel({"verify", "set/movie.001"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << "the pieces agree with each other: " << ran.Err;
    const std::vector<std::string> lines = Lines(ran.Out);
    ASSERT_EQ(lines.size(), 4u) << ran.Out;
    // Newline, escape and the byte FF each come out as a backslash, x and two hex digits, while
    // the dots and slashes stay as they are.
    EXPECT_EQ(lines[1], "set/movie.002\t2 of 3\t../../victim\\x0A\\x1B[2J\\xFF\t" + Iso() + "\t");
    EXPECT_EQ(ran.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_EQ(Listing(dir / "set"), setBefore);
    const clitest::Ran json = RunVantrel({"verify", "--json", "set/movie.001"}, dir.Path());
    // JSON carries the newline and the escape character as real characters once parsed, but FF is
    // not valid UTF-8 and arrives as the replacement character U+FFFD.
    EXPECT_TRUE(JsonHolds(json.Out, "d['pieces'][2]['original_name'] == '../../victim\\n\\x1b[2J\\ufffd'", dir)) << json.Out;
    // The join name drops the leading "../../" and keeps only the last path component, with the
    // same escaping. The newlines around the searched text pin it to a whole line.
    const clitest::Ran header = RunVantrel({"header", "set/movie.002"}, dir.Path());
    EXPECT_NE(header.Out.find("\nJoins as: victim\\x0A\\x1B[2J\\xFF\n"), std::string::npos) << header.Out;
}

// Pieces whose names a shell or a parser would read otherwise are found as named.
TEST(VerifyCommand, OddNamesAreTakenAsTheyStand) {
    for (const std::string& base : std::vector<std::string>{"-rf", "a *?[b]' \"c", "new\nline", "caf\xE9"}) {
        SCOPED_TRACE(base);
        TempDir dir;
        SplitThree(dir.Path(), "data.bin", base);
        WriteFile(dir / "a.002", "decoy for a wildcard");
        // The "--" ends the options; without it "-rf.001" would be read as one.
        const clitest::Ran ran = RunVantrel({"verify", "-q", "--", base + ".001"}, dir.Path());
        EXPECT_EQ(ran.Code, 0) << ran.Err;
        // Four lines also for the base with a newline in it, so that name must not break its row
        // in two.
        ASSERT_EQ(Lines(ran.Out).size(), 4u) << ran.Out;
        EXPECT_EQ(Lines(ran.Out).back(), "No Error(s)");
    }
}

TEST(VerifyCommand, OnlyAFirstPieceStartsAVerify) {
    TempDir dir;
    SplitThree(dir.Path(), "movie.mkv", "movie");
    // At 700 bytes this is longer than a header, so it is refused for its content and not for
    // being short.
    WriteFile(dir / "plain.001", std::string(700, 'x'));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"movie.002", "not the first piece"},
        {"plain.001", "not a piece: plain.001: "},
        {"gone.001", "not a piece: gone.001: "},
    };
    // A refusal prints no rows at all: standard output stays empty and the reason goes to standard
    // error. movie.002 is a sound piece, refused only for its place in the set.
    for (const auto& [piece, reason] : cases) {
        const clitest::Ran ran = RunVantrel({"verify", piece}, dir.Path());
        EXPECT_EQ(ran.Code, 1) << piece;
        EXPECT_TRUE(ran.Out.empty()) << ran.Out;
        EXPECT_NE(ran.Err.find(reason), std::string::npos) << ran.Err;
    }
}

TEST(HeaderCommand, ShowsEveryFieldOfAPiece) {
    TempDir dir;
    SplitThree(dir.Path(), "movie.mkv", "movie");
    const std::string data = ReadFile(dir / "movie.mkv");
    // The second piece holds bytes 1000 to 1999 of the original. They are written to a file of
    // their own because the checksum function takes a path.
    WriteFile(dir / "share", data.substr(1000, 1000));
    char whole[16], share[16], wholePlain[16], sharePlain[16];
    const auto wholeCrc = static_cast<unsigned>(stamina::DxFileCRC32(dir / "movie.mkv").Value);
    const auto shareCrc = static_cast<unsigned>(stamina::DxFileCRC32(dir / "share").Value);
    // The text form prints the checksums in upper case without padding, the JSON form in lower
    // case padded to eight digits: 0x00AB12CD would be "AB12CD" in one and "00ab12cd" in the
    // other.
    std::snprintf(whole, sizeof whole, "%X", wholeCrc);
    std::snprintf(share, sizeof share, "%X", shareCrc);
    std::snprintf(wholePlain, sizeof wholePlain, "%08x", wholeCrc);
    std::snprintf(sharePlain, sizeof sharePlain, "%08x", shareCrc);
    const clitest::Ran ran = RunVantrel({"header", "movie.002"}, dir.Path());
    EXPECT_EQ(ran.Code, 0) << ran.Err;
    EXPECT_EQ(ran.Out, "Piece: 2 of 3\nOriginal name: movie.mkv\nJoins as: movie.mkv\nOriginal date: " + Iso() +
                           "\nOriginal size: 2500\nData offset: 1000\nData length: 1000\nPiece size: 1512\n"
                           "Whole-file CRC: " + std::string(whole) + "\nData CRC: " + share +
                           "\nFormat version: 1\n");
    // The same fields as in the text form, compared as a whole object, so an extra or missing key
    // fails too.
    const clitest::Ran json = RunVantrel({"header", "--json", "movie.002"}, dir.Path());
    EXPECT_EQ(json.Code, 0);
    EXPECT_TRUE(JsonHolds(json.Out,
                          "d == {'piece': 2, 'count': 3, 'original_name': 'movie.mkv', 'join_name': 'movie.mkv', "
                          "'original_date': '" + Iso() + "', 'original_size': 2500, 'data_offset': 1000, "
                          "'data_length': 1000, 'piece_size': 1512, 'whole_crc32': '" + wholePlain + "', "
                          "'data_crc32': '" + sharePlain + "', 'version': 1}",
                          dir))
        << json.Out;
}

TEST(HeaderCommand, AFileThatIsNoPieceSaysWhy) {
    TempDir dir;
    WriteFile(dir / "-plain", std::string(700, 'x'));
    WriteFile(dir / "short", "abc");
    // One file long enough for a header, one of three bytes and one that does not exist, each
    // tried with and without --json.
    for (const std::string file : {"-plain", "short", "gone"}) {
        for (const bool json : {false, true}) {
            std::vector<std::string> args{"header"};
            if (json) args.push_back("--json");
            // Needed for "-plain", which would otherwise look like an option.
            args.insert(args.end(), {"--", file});
            const clitest::Ran ran = RunVantrel(args, dir.Path());
            EXPECT_EQ(ran.Code, 1) << file;
            EXPECT_TRUE(ran.Out.empty()) << ran.Out;
            // The error stays a plain text line on standard error even with --json, and names the
            // file as it was given.
            EXPECT_EQ(ran.Err.rfind("vantrel: not a piece: " + file + ": ", 0), 0u) << ran.Err;
        }
    }
}
