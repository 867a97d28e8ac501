/*
 * Checks the tab separated rows of the Verify window by building sets in temporary folders,
 * harming them and comparing the text. Split sets go through VerifyRows; with recovery pieces,
 * RecoveryVerifyRows reads the data under a progress callback and adds a verdict, and
 * VerifiesWithRecovery tells where that applies. Plain sets, which have no headers, go through
 * PlainVerifyRows with a reader passed in. SplitSet has to run before AddRecovery, which works
 * from the movie.mkv it leaves. A split piece's row holds its name, starred for a mismatch or
 * damage, then number, original name, date and finding.
 */
#include "formats.h"
#include "failure_print.h"
#include "merge_plan.h"
#include "plain_set_files.h"
#include "qt_print.h"
#include "test_files.h"
#include "recovery.h"
#include "verify_plan.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace merge;
using testing_support::TempDir;

namespace {

// Writes `file` (with the given stamp) into `folder` and splits it there into pieces
// of 1000 bytes: 2500 bytes give three.
void SplitSet(const std::string& folder, const std::string& file, time_t stamp, const std::string& base) {
    QDir().mkpath(Q(folder));
    testing_support::WriteFile(folder + "/" + file, testing_support::RandomBytes(2500, 3));
    // Only the modification time is set, and before the split, because the pieces take their date
    // stamp from it; UTIME_OMIT leaves the access time alone.
    struct timespec times[2] = {{0, UTIME_OMIT}, {stamp, 0}};
    ::utimensat(AT_FDCWD, (folder + "/" + file).c_str(), times, 0);
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, i, folder + "/" + file, folder + "/" + base), stamina::Failure{});
}

// Reads the date from the piece itself, so expected rows do not depend on how a stamp is written
// out. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
QString DateOf(const std::string& piece) {
    stamina::SplitHeader header{};
    EXPECT_TRUE(ReadSplitHeader(Q(piece), header));
    return HeaderDateGeneral(header);
}

}  // namespace

TEST(Verify, FormatStringGivesTheColumnWidths) {
    // The blanks are part of the value: the padding of a heading gives its column the width, and
    // the fifth column is 50 blanks without a heading.
    EXPECT_EQ(VerifyFormatString(), "<Merge file                 |^  Number  |<Original file                 |"
                                    "^Date/Time Stamp                  |" +
                                        QString(50, ' '));
}

TEST(Verify, ConsistentSetHasNoErrors) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    const QString date = DateOf(dir / "set/movie.001");
    // The first piece is what the others are compared with, so its row stops after the date, while
    // the later rows end in a tab and an empty finding.
    EXPECT_EQ(VerifyRows(Q(dir / "set/movie.001"), "movie.001", PieceReach::Direct),
              (QStringList{"movie.001\t1 of 3\tmovie.mkv\t" + date,
                           "movie.002\t2 of 3\tmovie.mkv\t" + date + "\t",
                           "movie.003\t3 of 3\tmovie.mkv\t" + date + "\t",
                           "No Error(s)\t \t \t "}));
}

TEST(Verify, MissingPieceAndAnotherDateAreCounted) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    SplitSet(dir / "later", "movie.mkv", 989132889 + 3600, "movie");
    ASSERT_TRUE(QFile::remove(Q(dir / "set/movie.002")));
    // QFile::copy does not overwrite, so the old piece has to go first.
    QFile::remove(Q(dir / "set/movie.003"));
    ASSERT_TRUE(QFile::copy(Q(dir / "later/movie.003"), Q(dir / "set/movie.003")));
    const QStringList rows = VerifyRows(Q(dir / "set/movie.001"), "movie.001", PieceReach::Direct);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1], "movie.002\t \t \tFile not found");
    EXPECT_EQ(rows[2], "movie.003 *\t3 of 3\tmovie.mkv\t" + DateOf(dir / "later/movie.003") + "\tDate mismatch");
    EXPECT_EQ(rows[3], "2 Error(s)\t \t \t ");
}

TEST(Verify, NameAndDateBothDifferingMarkTwice) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    SplitSet(dir / "other", "other.mkv", 989132889 + 60, "other");
    QFile::remove(Q(dir / "set/movie.002"));
    ASSERT_TRUE(QFile::copy(Q(dir / "other/other.002"), Q(dir / "set/movie.002")));
    testing_support::WriteFile(dir / "set/movie.003", std::string(700, 'x'));   // no header at all
    const QStringList rows = VerifyRows(Q(dir / "set/movie.001"), "movie.001", PieceReach::Direct);
    ASSERT_EQ(rows.size(), 4);
    // One star is for the name and one for the date, but the finding cell tells of the name alone.
    EXPECT_EQ(rows[1], "movie.002 * *\t2 of 3\tother.mkv\t" + DateOf(dir / "other/other.002") + "\tFile name mismatch");
    EXPECT_EQ(rows[2], "movie.003\t \t \tNot a Vantrels file header") << "the row names the piece";
    // Name, date and missing header: errors are counted by finding, so two pieces give three.
    EXPECT_EQ(rows[3], "3 Error(s)\t \t \t ");
}

TEST(Verify, OnlyAFirstPieceWithAHeaderIsVerified) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    testing_support::WriteFile(dir / "set/junk.001", std::string(700, 'x'));
    const QStringList notAPiece{"Error\t \t \tNot a Vantrels file header"};
    // In turn a later piece, an empty path, a .001 without a header and a name without a number
    // give the same single row, with no closing count.
    EXPECT_EQ(VerifyRows(Q(dir / "set/movie.002"), "movie.002", PieceReach::Direct), notAPiece);
    EXPECT_EQ(VerifyRows("", "", PieceReach::Direct), notAPiece);
    EXPECT_EQ(VerifyRows(Q(dir / "set/junk.001"), "junk.001", PieceReach::Direct), notAPiece);
    EXPECT_EQ(VerifyRows(Q(dir / "set/movie"), "movie", PieceReach::Direct), notAPiece);
}

TEST(Verify, OnePieceSet) {
    TempDir dir;
    testing_support::WriteFile(dir / "small.txt", "tiny");
    ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, 1, dir / "small.txt", dir / "small"), stamina::Failure{});
    const QStringList rows = VerifyRows(Q(dir / "small.001"), "small.001", PieceReach::Direct);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("small.001\t1 of 1\tsmall.txt\t"));
    EXPECT_EQ(rows[1], "No Error(s)\t \t \t ");
}

TEST(Verify, PiecesOnADisketteAreNotLookedFor) {
    TempDir dir;
    SplitSet(dir / "stick", "movie.mkv", 989132889, "movie");
    // Only the first disk is in the drive; the others are elsewhere.
    QFile::remove(Q(dir / "stick/movie.002"));
    QFile::remove(Q(dir / "stick/movie.003"));
    // Reached as a diskette, the absent pieces are taken to lie on other disks and are no errors;
    // the last check reads the same folder as Direct and counts both.
    const QStringList rows = VerifyRows(Q(dir / "stick/movie.001"), "movie.001", PieceReach::Diskette);
    EXPECT_EQ(rows.mid(1), (QStringList{"movie.002\t \t \tFile is on diskette", "movie.003\t \t \tFile is on diskette",
                                        "No Error(s)\t \t \t "}));
    EXPECT_EQ(VerifyRows(Q(dir / "stick/movie.001"), "movie.001", PieceReach::Direct).last(), "2 Error(s)\t \t \t ");
}

// A stick or network folder holding the whole set, part of it, or just the first
// piece of a set spread over several sticks; a real diskette and a fixed folder beside.
TEST(Verify, PiecesPresentOnAStickAreVerifiedAndMissingOnesCounted) {
    struct Case {
        const char* What;
        PieceReach Reach;
        std::vector<int> Present;   // besides the first piece
        QStringList Rows;           // after the first piece's row; "n" stands for a verified piece n
    };
    const QString onDisk = "\t \t \tFile is on diskette", missing = "\t \t \tFile not found";
    // On a removable drive one further piece beside the first is enough to treat the folder as
    // holding the set, so an absent piece is an error. With the first piece alone, the others
    // count as being on other sticks. On a real diskette the later pieces are reported as
    // elsewhere even when they lie there.
    const std::vector<Case> cases = {
        {"whole set on a stick", PieceReach::Removable, {2, 3}, {"2", "3", "No Error(s)"}},
        {"middle piece missing", PieceReach::Removable, {3}, {"movie.002" + missing, "3", "1 Error(s)"}},
        {"last piece missing", PieceReach::Removable, {2}, {"2", "movie.003" + missing, "1 Error(s)"}},
        {"one piece per stick", PieceReach::Removable, {}, {"movie.002" + onDisk, "movie.003" + onDisk, "No Error(s)"}},
        {"real diskette", PieceReach::Diskette, {2, 3}, {"movie.002" + onDisk, "movie.003" + onDisk, "No Error(s)"}},
        {"fixed folder", PieceReach::Direct, {}, {"movie.002" + missing, "movie.003" + missing, "2 Error(s)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        SplitSet(dir / "stick", "movie.mkv", 989132889, "movie");
        for (int i : {2, 3}) {
            const bool keep = std::find(c.Present.begin(), c.Present.end(), i) != c.Present.end();
            ASSERT_TRUE(keep || QFile::remove(Q(dir / ("stick/movie.00" + std::to_string(i)))));
        }
        const QString date = DateOf(dir / "stick/movie.001");
        QStringList expected;
        for (const QString& row : c.Rows) {
            // "3" becomes movie.003, 3 of 3, movie.mkv, the date and an empty finding. A closing
            // count gets its three blank cells, and rows built from onDisk or missing are complete
            // already.
            if (row.size() == 1) expected << "movie.00" + row + "\t" + row + " of 3\tmovie.mkv\t" + date + "\t";
            else if (row.endsWith("Error(s)")) expected << row + "\t \t \t ";
            else expected << row;
        }
        const QStringList rows = VerifyRows(Q(dir / "stick/movie.001"), "movie.001", c.Reach);
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.first(), "movie.001\t1 of 3\tmovie.mkv\t" + date);
        EXPECT_EQ(rows.mid(1), expected);
    }
}

TEST(Verify, TheDriveKindTellsHowPiecesAreReached) {
    // The three groups together cover the kinds '0' to '6'. The repairing merge tests put the same
    // characters in their DriveTable: '1' for a diskette, '2' for a removable drive and '3' for a
    // fixed one.
    for (char kind : {'0', '2', '4'}) EXPECT_EQ(ReachOf(kind), PieceReach::Removable) << kind;
    EXPECT_EQ(ReachOf('1'), PieceReach::Diskette);
    for (char kind : {'3', '5', '6'}) EXPECT_EQ(ReachOf(kind), PieceReach::Direct) << kind;
}

namespace {

// SplitSet's set with `count` recovery pieces beside it.
void AddRecovery(const std::string& folder, int count) {
    const std::string source = folder + "/movie.mkv";
    // The piece size is the one SplitSet used. The source is the original rather than the pieces,
    // so damage done to a piece does not reach the recovery data.
    ASSERT_EQ(stamina::WriteRecoveryPieces(nullptr, 512 + 1000, count, 1, count, source, folder + "/movie",
                                           static_cast<uint32_t>(stamina::DxFileCRC32(source).Value)), stamina::Failure{});
}

// Byte 600 is data byte 88 after the 512 byte header, so the header stays as it was. Calling this
// twice on one piece undoes the damage.
void FlipDataByte(const std::string& piece) {
    std::string bytes = testing_support::ReadFile(piece);
    bytes[600] = static_cast<char>(bytes[600] ^ 1);
    testing_support::WriteFile(piece, bytes);
}

// The callback answers 0, which lets the reading go on to the end; StoppedReadingGivesNoRows shows
// that 1 stops it. A missing result fails the test here and becomes an empty list, so the caller
// still has something to compare.
QStringList Checked(const std::string& path, const QString& name) {
    const std::optional<QStringList> rows =
        RecoveryVerifyRows(Q(path), name, PieceReach::Direct, [](int64_t, int64_t) { return 0; });
    EXPECT_TRUE(rows.has_value());
    return rows.value_or(QStringList{});
}

}  // namespace

TEST(Verify, RecoveryPiecesGetRowsAndAVerdict) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    AddRecovery(dir / "set", 2);
    ASSERT_TRUE(VerifiesWithRecovery(Q(dir / "set/movie.001"), PieceReach::Direct));
    const QString date = DateOf(dir / "set/movie.001");
    // Starts from VerifyRows' answer for the same set, drops its closing count and adds what
    // recovery pieces bring: a row for each, then the count and the verdict.
    QStringList expected = VerifyRows(Q(dir / "set/movie.001"), "movie.001", PieceReach::Direct);
    expected.removeLast();
    expected << "movie.r01\tR1 of 2\tmovie.mkv\t" + date + "\t"
             << "movie.r02\tR2 of 2\tmovie.mkv\t" + date + "\t"
             << "No Error(s)\t \t \t "
             << "Intact: 2 recovery pieces\t \t \t ";
    EXPECT_EQ(Checked(dir / "set/movie.001", "movie.001"), expected);
}

TEST(Verify, DataFailuresAreFoundAndTheSetIsRepairable) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    AddRecovery(dir / "set", 3);
    const QString date = DateOf(dir / "set/movie.001");
    ASSERT_TRUE(QFile::remove(Q(dir / "set/movie.002")));
    FlipDataByte(dir / "set/movie.003");
    FlipDataByte(dir / "set/movie.r02");
    const QStringList rows = Checked(dir / "set/movie.001", "movie.001");
    ASSERT_EQ(rows.size(), 8) << rows.join("\n").toStdString();
    EXPECT_EQ(rows[0], "movie.001\t1 of 3\tmovie.mkv\t" + date);
    EXPECT_EQ(rows[1], "movie.002\t \t \tFile not found");
    EXPECT_EQ(rows[2], "movie.003 *\t3 of 3\tmovie.mkv\t" + date + "\t" +
                           QString::fromStdString(stamina::ErrorText(stamina::kPieceDamaged)));
    EXPECT_EQ(rows[3], "movie.r01\tR1 of 3\tmovie.mkv\t" + date + "\t");
    EXPECT_TRUE(rows[4].startsWith("movie.r02 *\tR2 of 3\t")) << rows[4].toStdString();
    EXPECT_FALSE(rows[4].endsWith("\t")) << "the finding is named";
    // The error count takes in .r02, so it is 3. The verdict counts data pieces and sound recovery
    // pieces apart: .002 and .003 are lost, .r01 and .r03 are left, and 2 against 2 is just
    // repairable.
    EXPECT_EQ(rows[6], "3 Error(s)\t \t \t ");
    EXPECT_EQ(rows[7], "Repairable: 2 damaged, 2 recovery pieces\t \t \t ");
}

// The first piece is lost: its recovery piece stands in for it.
TEST(Verify, SetBeyondItsRecoveryPiecesIsNotRepairable) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    AddRecovery(dir / "set", 2);
    const QString date = DateOf(dir / "set/movie.003");
    ASSERT_TRUE(QFile::remove(Q(dir / "set/movie.001")));
    ASSERT_TRUE(QFile::remove(Q(dir / "set/movie.002")));
    FlipDataByte(dir / "set/movie.003");
    ASSERT_TRUE(VerifiesWithRecovery(Q(dir / "set/movie.r01"), PieceReach::Direct));
    // Opened from .r01, the rows still begin with the two missing pieces. Two lost and one damaged
    // are 3 against 2 recovery pieces, so the set is one short.
    EXPECT_EQ(Checked(dir / "set/movie.r01", "movie.r01"),
              (QStringList{"movie.001\t \t \tFile not found", "movie.002\t \t \tFile not found",
                           "movie.003 *\t3 of 3\tmovie.mkv\t" + date + "\t" +
                               QString::fromStdString(stamina::ErrorText(stamina::kPieceDamaged)),
                           "movie.r01\tR1 of 2\tmovie.mkv\t" + date + "\t", "movie.r02\tR2 of 2\tmovie.mkv\t" + date + "\t",
                           "3 Error(s)\t \t \t ", "Not repairable: 3 damaged, 2 recovery pieces\t \t \t "}));
}

TEST(Verify, RecoveryCheckOnlyWhereThePiecesAreAtHand) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    const QString first = Q(dir / "set/movie.001");
    EXPECT_FALSE(VerifiesWithRecovery(first, PieceReach::Direct)) << "no recovery pieces";
    AddRecovery(dir / "set", 1);
    EXPECT_TRUE(VerifiesWithRecovery(first, PieceReach::Direct));
    EXPECT_TRUE(VerifiesWithRecovery(first, PieceReach::Removable)) << "the stick holds the set";
    EXPECT_FALSE(VerifiesWithRecovery(first, PieceReach::Diskette));
    // Leaves .001 and .r01 alone. On a removable drive this looks like one stick of several and is
    // not checked; in a folder reached directly the absent pieces are really missing, so the check
    // applies.
    ASSERT_TRUE(QFile::remove(Q(dir / "set/movie.002")));
    ASSERT_TRUE(QFile::remove(Q(dir / "set/movie.003")));
    EXPECT_FALSE(VerifiesWithRecovery(first, PieceReach::Removable)) << "one stick of several";
    EXPECT_TRUE(VerifiesWithRecovery(first, PieceReach::Direct));
}

TEST(Verify, StoppedReadingGivesNoRows) {
    TempDir dir;
    SplitSet(dir / "set", "movie.mkv", 989132889, "movie");
    AddRecovery(dir / "set", 1);
    // A callback that returns 1 stops the reading. The result is then no value at all, which a
    // caller can tell from an empty list.
    EXPECT_FALSE(RecoveryVerifyRows(Q(dir / "set/movie.001"), "movie.001", PieceReach::Direct,
                                    [](int64_t, int64_t) { return 1; })
                     .has_value());
}

// A plain set numbered from ".000" shows each piece under its own name.
TEST(Verify, PlainSetFromZeroShowsItsOwnNames) {
    TempDir dir;
    for (const char* name : {"z.000", "z.001", "z.002"}) testing_support::WriteFile(dir / name, "ab");
    // Opened from the middle piece, the rows still start at z.000, which is 1 of 3: the position
    // counts from the lowest number present and is not read off the extension. A null reader will
    // do, as no side file lies beside the set.
    const std::optional<QStringList> rows = PlainVerifyRows(Q(dir / "z.001"), "z.001", nullptr);
    ASSERT_TRUE(rows);
    ASSERT_GE(rows->size(), 3);
    EXPECT_TRUE((*rows)[0].startsWith("z.000\t1 of 3\tz\t")) << (*rows)[0].toStdString();
    EXPECT_TRUE((*rows)[2].startsWith("z.002\t3 of 3\t")) << (*rows)[2].toStdString();
}

// Another tool's plain set shows the same rows from any of its pieces; its pieces are
// read only when a side file is there, a stop gives no rows, and a side file that
// cannot be used is named in the last row.
TEST(Verify, PlainSetRowsFromAnyPieceAndReadOnlyWithASideFile) {
    TempDir dir;
    testing_support::WriteFile(dir / "clip.mkv", testing_support::RandomBytes(2500, 7));
    ASSERT_EQ(testing_support::SplitPlain(dir / "clip.mkv", 1000, dir / "clip.mkv"), 3);
    int reads = 0;
    const PlainSetReader read = [&reads](const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                                         stamina::PlainCheck& check) {
        ++reads;
        return stamina::CheckPlainSet(nullptr, set, sides, check);
    };
    const std::optional<QStringList> first = PlainVerifyRows(Q(dir / "clip.mkv.001"), "clip.mkv.001", read);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->last(), "not verified: no checksum file\t \t \t ");
    EXPECT_EQ(PlainVerifyRows(Q(dir / "clip.mkv.003"), "clip.mkv.003", read), first);
    EXPECT_EQ(reads, 0);

    // Run inside the folder with the bare name, so the checksum line names clip.mkv without a
    // path.
    ASSERT_EQ(testing_support::RunProgramInto({"sha1sum", "clip.mkv"}, dir.Path(), dir / "clip.mkv.sha1"), 0);
    EXPECT_EQ(PlainVerifyRows(Q(dir / "clip.mkv.002"), "clip.mkv.002", read)->last(), "verified: clip.mkv.sha1\t \t \t ");
    EXPECT_EQ(reads, 1);
    const PlainSetReader stopped = [](const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                                      stamina::PlainCheck& check) {
        return stamina::CheckPlainSet([](int64_t, int64_t) { return 1; }, set, sides, check);
    };
    EXPECT_EQ(PlainVerifyRows(Q(dir / "clip.mkv.001"), "clip.mkv.001", stopped), std::nullopt);

    testing_support::WriteFile(dir / "clip.mkv.sfv", "no checksum on this line\n");
    const std::optional<QStringList> unusable = PlainVerifyRows(Q(dir / "clip.mkv.001"), "clip.mkv.001", read);
    ASSERT_TRUE(unusable);
    // Skips the three piece rows. The usable .sha1 is still there, yet the bad .sfv is the one
    // reported and counted as an error.
    EXPECT_EQ(unusable->mid(3), (QStringList{"1 Error(s)\t \t \t ",
                                            Q(dir / "clip.mkv.sfv") + ": " +
                                                QString::fromStdString(stamina::ErrorText(stamina::kChecksumFileInvalid)) +
                                                "\t \t \t "}));
    EXPECT_EQ(reads, 1) << "nothing is read against a side file that cannot be used";
}

// Names with blanks, quotes, pattern characters, a leading "-" or a tab keep their
// row's five cells.
TEST(Verify, PlainSetNamesStayInTheirCell) {
    TempDir dir;
    for (const std::string name : {"-r [a]*? 'q' \"x\".mkv", "tab\tname.mkv"}) {
        testing_support::WriteFile(dir / name, testing_support::RandomBytes(1500, 8));
        ASSERT_EQ(testing_support::SplitPlain(dir / name, 1000, dir / name), 2);
        const std::optional<QStringList> rows =
            PlainVerifyRows(Q(dir / name) + ".001", Q(name) + ".001", [](auto&&...) { return stamina::Failure{}; });
        ASSERT_TRUE(rows);
        // A tab in the name would split its cell in two, since tabs part the cells; it is shown as
        // a blank.
        const QString shown = Q(name).replace('\t', ' ');
        // The fourth cell holds the piece's size here, where a split piece has its date.
        EXPECT_EQ(rows->value(0).split('\t'),
                  (QStringList{shown + ".001", "1 of 2", shown, platform::GroupedNumber(1000), ""}));
        EXPECT_EQ(rows->value(1).split('\t').value(0), shown + ".002");
    }
}
