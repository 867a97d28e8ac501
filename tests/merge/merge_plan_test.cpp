/*
 * Checks the functions that turn a piece's header and path into the texts and target name of a
 * merge, and those that lay out its history file. Most header tests fill a SplitHeader in memory
 * through Header(), while one writes a real piece to disk and reads it back. The history tests
 * collect their output in HistoryLines and compare it line by line, so a changed blank or a
 * changed order fails.
 */
#include "merge_plan.h"
#include "failure_print.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace merge;

namespace {

// Builds a header for piece 2 of 5, the position the tests expect back. The name has to fit into
// OriginalName, as it is copied by its own length; the zero fill before it ends a shorter name.
stamina::SplitHeader Header(double date, const char* name = "movie.mkv") {
    stamina::SplitHeader h{};
    h.PieceNumber = 2;
    h.PieceCount = 5;
    h.OriginalDate = date;
    std::memset(h.OriginalName, 0, sizeof h.OriginalName);
    std::memcpy(h.OriginalName, name, std::strlen(name));
    return h;
}

}  // namespace

TEST(MergePlan, HeaderDatesOutsideTheRangeAreUnknown) {
    EXPECT_NE(HeaderDateLong(Header(29221.0)), "<Unknown>");
    EXPECT_TRUE(HeaderDateLong(Header(29221.0)).contains("1980"));
    // 29221 is January 1, 1980, so 29220.99 is some 14 minutes too early. 75972 lies 46,751 days
    // later, on January 1, 2108, and is already outside. NaN fails every ordered comparison, so a
    // check that only asks for too small or too large would let it through.
    for (double date : {29220.99, 75972.0, std::nan(""), -1.0}) {
        EXPECT_EQ(HeaderDateLong(Header(date)), "<Unknown>") << date;
        EXPECT_EQ(HeaderDateGeneral(Header(date)), "<Unknown>") << date;
    }
    EXPECT_EQ(HeaderDateGeneral(Header(29221.0)), "1/1/80") << "midnight shows no time";
}

TEST(MergePlan, PositionAndPaddedName) {
    // The name is 16 characters long, hence the offset below. Its inner blank has to survive while
    // the padding goes.
    stamina::SplitHeader h = Header(37470.5, "report final.doc");
    std::memset(h.OriginalName + 16, ' ', 10);   // blanks after the name, NULs after those
    EXPECT_EQ(PiecePosition(h), "2 of 5");
    EXPECT_EQ(OriginalName(h), "report final.doc");
}

TEST(MergePlan, TargetNameIsTheLastComponentOfTheHeadersName) {
    const struct {
        const char* Stored;
        // Empty when the last component is missing or is a dot name, as with "dir/" and "dir/..".
        // Taking only the last component keeps a stored path from leading out of the target
        // folder. Outer blanks are cut, and a backslash counts as an ordinary character.
        QString Target;
    } cases[] = {{"movie.mkv", "movie.mkv"},          {"../../escaped.txt", "escaped.txt"},
                 {"/etc/passwd", "passwd"},           {"..", ""},
                 {".", ""},                           {"dir/..", ""},
                 {"dir/", ""},                        {"", ""},
                 {"  -rf  ", "-rf"},                  {"a\\b", "a\\b"}};
    for (const auto& c : cases) EXPECT_EQ(TargetNameOf(Header(37470.5, c.Stored)), c.Target) << c.Stored;
    // A NUL ends the name: what follows it is no part of it.
    stamina::SplitHeader h = Header(37470.5, "a");
    // Writing starts at index 2, so the NUL at index 1 still ends the name "a".
    std::memcpy(h.OriginalName + 2, "/../../x", 8);
    EXPECT_EQ(OriginalName(h), "a");
    EXPECT_EQ(TargetNameOf(h), "a");
}

TEST(MergePlan, ReadsRealPiecesOnly) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "a.dat", std::string(3000, 'a'));
    // After the 512-byte header each piece holds 1,000 bytes, so 3,000 bytes make three pieces.
    // Only the first is written, and it already knows the count.
    ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, 1, dir / "a.dat", dir / "a"), stamina::Failure{});
    stamina::SplitHeader h{};
    ASSERT_TRUE(ReadSplitHeader(QString::fromStdString(dir / "a.001"), h));
    EXPECT_EQ(PiecePosition(h), "1 of 3");
    EXPECT_EQ(OriginalName(h), "a.dat");
    // The original is longer than a header, so its length alone is no reason to refuse it; the
    // content has to be.
    EXPECT_FALSE(ReadSplitHeader(QString::fromStdString(dir / "a.dat"), h));
}

// Only the last extension is cut, so "report.final.001" keeps ".final", and a name without a dot
// comes back unchanged.
TEST(MergePlan, BasePath) {
    EXPECT_EQ(MergeBasePath("/media/STICK/movie.001"), "/media/STICK/movie");
    EXPECT_EQ(MergeBasePath("/t/report.final.001"), "/t/report.final");
    EXPECT_EQ(MergeBasePath("/t/archive"), "/t/archive");
}

TEST(MergeHistory, HeaderReplacedBlockAndEndLines) {
    shell::HistoryLines lines;
    // The fields are filled by position. The two flags at the end come out as the lines "No file
    // replace warning" and "Restore date/time".
    MergeSummary m{"/media/STICK/movie.001", "Matroska video", "1.39MB (1,457,664 bytes)",
                   "Friday, August 2, 2002 11:48:47 PM", "rw-r--r--", "1A2B3C", "/home/user/", "movie.mkv", "12",
                   false, true};
    AddMergeHeader(lines, m, QDateTime(QDate(2002, 8, 3), QTime(9, 5, 0)));
    AddReplacedBlock(lines, "/home/user/movie.mkv", 1234567, QDateTime(QDate(2002, 8, 1), QTime(10, 0, 0)), 0xABCDEF);
    // Sums are written in hex without leading zeros, so 0x0012ABCD reads 12ABCD.
    AddMergeEndLines(lines, true, "/home/user/movie.mkv", 17000000, QDateTime(QDate(2002, 8, 2), QTime(23, 48, 47)),
                     0x0012ABCD);
    // The 21 blanks are as wide as a label column, which puts continuation lines under the values.
    // The closing rule has 59 signs and no leading blank, so it ends in the same column as the
    // others.
    const QString eq = " " + QString(58, '=') + " ", blanks(21, ' ');
    EXPECT_EQ(lines.Lines(),
              (QStringList{eq,
                           " Vantrel - File merge operation history file ",
                           " Saturday, August 3, 2002 9:05:00 AM",
                           eq,
                           "  ",
                           " Filename            /media/STICK/movie.001",
                           " Type                Matroska video",
                           " Size                1.39MB (1,457,664 bytes)",
                           " Modified            Friday, August 2, 2002 11:48:47 PM",
                           " Attributes:         rw-r--r--",
                           " CRC32               1A2B3C",
                           " Merge to directory  /home/user/",
                           " Target file name    movie.mkv",
                           " # of merge files    12",
                           blanks + "No file replace warning",
                           blanks + "Restore date/time",
                           "  ",
                           eq,
                           "  ",
                           " Replaced file:      /home/user/movie.mkv",
                           blanks + "1,234,567 Bytes",
                           blanks + "Thursday, August 1, 2002 10:00:00 AM",
                           blanks + "CRC32: ABCDEF",
                           " ",
                           "  ",
                           " Merge completed:    /home/user/movie.mkv",
                           blanks + "17,000,000 Bytes",
                           blanks + "Friday, August 2, 2002 11:48:47 PM",
                           blanks + "CRC32: 12ABCD",
                           "  ",
                           QString(59, '=') + " ",
                           "  "}));
    shell::HistoryLines diskette;
    // The largest sum shows that the top bit is not taken for a sign.
    AddMergeEndLines(diskette, false, "/t/x", 1, QDateTime(QDate(2002, 8, 2), QTime(1, 2, 3)), 0xFFFFFFFF);
    EXPECT_EQ(diskette.Lines().front(), " Merge completed:    /t/x") << "no spacer before the diskette flow's end";
    EXPECT_EQ(diskette.Lines()[3], blanks + "CRC32: FFFFFFFF");
}
