// The search engine on real folder trees, without any window.
#include "qt_print.h"
#include "failure_print.h"
#include "search_engine.h"
#include "plain_set_files.h"
#include "small_disk.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QDateTime>
#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace testing_support;
using search::SearchCriteria;
using search::SearchEngine;

namespace {

// Sets only the time of last change; UTIME_OMIT leaves the access time alone. A link would be
// stamped itself, not its target. A failed ASSERT leaves this helper but not its caller.
void Stamp(const std::string& path, const QDateTime& when) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Two drives: "one" with sizes, dates, texts, split pieces and archives; "two" with a
// second large file below a folder and a link that loops back to its root.
class SearchEngineTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdir makes one level at a time, so parents are listed before their children.
        for (const char* folder : {"one", "one/sub", "two", "two/deep", "two/deep/er"})
            ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
        WriteFile(dir / "one/big.bin", std::string(2000, 'b'));
        // Exactly at the limit the size tests use, so "greater than" and "at least" give different
        // results.
        WriteFile(dir / "one/exact.bin", std::string(1000, 'e'));
        WriteFile(dir / "one/small.txt", "small");
        // The ending and the text both differ in case from what the tests look for.
        WriteFile(dir / "one/sub/notes.TXT", "Some Hello World text");
        WriteFile(dir / "one/README", "no dot");
        WriteFile(dir / "one/old.txt", "old");
        // The other files are written now and carry today's date, so a search for this day can
        // find only this one.
        Stamp(dir / "one/old.txt", QDateTime(QDate(2001, 5, 6), QTime(10, 0)));
        // Kept outside both roots, so that it is a source for pieces and never a result.
        WriteFile(dir / "original.dat", RandomBytes(300, 4));
        // Each piece has a 512-byte header and up to 200 bytes of data, so the 300 bytes become
        // set.001 with 200 and set.002 with 100.
        for (int i = 1; i <= 2; ++i)
            ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 200, i, dir / "original.dat", dir / "one/set"), stamina::Failure{});
        // Two names that look like first pieces: this one is far too short for a header, the next
        // is longer but has none. Neither has a ".002" beside it.
        WriteFile(dir / "one/tiny.001", "tiny");
        WriteFile(dir / "one/fake.001", std::string(400, 'f'));
        // Other tools' sets: two pieces in "one", three in "two"; a ".001" with a stray
        // ".002" of ours beside it is no plain set.
        WriteFile(dir / "clip.mkv", RandomBytes(1800, 6));
        // 1800 bytes give 1000 + 800 here, and 700 + 700 + 400 in the next line.
        ASSERT_EQ(SplitPlain(dir / "clip.mkv", 1000, dir / "one/clip.mkv"), 2);
        ASSERT_EQ(SplitPlain(dir / "clip.mkv", 700, dir / "two/deep/clip.mkv"), 3);
        WriteFile(dir / "one/mixed.001", std::string(300, 'm'));
        ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 200, 2, dir / "original.dat", dir / "one/mixed"), stamina::Failure{});
        // A named pipe in a first piece's place is never waited on, nor taken.
        ASSERT_EQ(::mkfifo((dir / "two/pipe.001").c_str(), 0644), 0);
        // Completes the pair by name, so that only the pipe's own type can rule it out.
        WriteFile(dir / "two/pipe.002", "second");
        // Serves twice: as a file the pattern "*.txt" finds, and as the member inside archive.zip.
        WriteFile(dir / "one/sub/report.txt", "report");
        ASSERT_EQ(RunProgram({"zip", "-q", "-j", dir / "one/archive.zip", dir / "one/sub/report.txt"}), 0);
        // Its name fits a self-extracting archive, but its content has no members to read.
        WriteFile(dir / "one/setup.EXE", "MZ not an archive");
        WriteFile(dir / "two/deep/er/far.bin", std::string(3000, 'f'));
        WriteFile(dir / "two/note.txt", "hello world again");
        // A walk that followed this link would list files of "two" again, and the exact lists in
        // the tests would show it.
        ASSERT_EQ(::symlink((dir / "two").c_str(), (dir / "two/deep/loop").c_str()), 0);
        roots = {Q(dir / "one/"), Q(dir / "two/")};
    }

    struct Result {
        QStringList Paths;            // as the engine gives them, sorted
        std::vector<QStringList> Rows;
        qint64 Count = 0;
        int64_t Largest = 0;
    };
    // Collects what the engine hands over in batches, and takes the returned count and the largest
    // size beside it, so that tests can hold them against each other. The engine works with pieces
    // of 1000 bytes.
    Result Run(const SearchCriteria& criteria, const QStringList& where) {
        SearchEngine engine(criteria, 1000);
        Result r;
        engine.Found = [&](std::vector<QStringList>& rows) {
            for (QStringList& row : rows) r.Rows.push_back(row);
        };
        r.Count = engine.Run(where);
        r.Largest = engine.Largest();
        for (const QStringList& row : r.Rows) r.Paths << row.value(0);
        // The order of the walk isn't fixed, so paths are sorted for comparison; Rows keeps the
        // order of arrival.
        r.Paths.sort();
        return r;
    }
    QString P(const char* relative) const { return Q(dir / relative); }

    TempDir dir;
    QStringList roots;
};

SearchCriteria BySize(qint64 bytes) {
    SearchCriteria c;
    c.Size = true;
    c.MinSize = bytes;
    return c;
}

}  // namespace

// Runs the same tree through a table of criteria. The expected paths are written in sorted order,
// where capitals come before small letters: "README" stands before "old.txt".
TEST_F(SearchEngineTree, EachCriterionFindsItsFilesOnEveryRoot) {
    SearchCriteria patterns;
    patterns.Patterns = true;
    patterns.ActivePatterns = {"*.txt", "READ??"};
    SearchCriteria text;
    text.Text = true;
    text.FindText = "hello world";
    // A copy that differs only in MatchCase. "Hello World" in notes.TXT then drops out and "hello
    // world" in note.txt stays.
    SearchCriteria textCase = text;
    textCase.MatchCase = true;
    SearchCriteria dates;
    dates.Dates = true;
    // The last day counts in full: a file changed at 10:00 is found although start and end are the
    // same day.
    dates.From = dates.To = QDate(2001, 5, 6);
    // Shows that criteria are joined by "and": big.bin is large enough but too new, old.txt has
    // the right day but only 3 bytes.
    SearchCriteria sizeAndDates = BySize(10);
    sizeAndDates.Dates = true;
    sizeAndDates.From = QDate(1980, 1, 1);
    sizeAndDates.To = QDate(2001, 5, 6);
    SearchCriteria split;
    split.SplitSets = true;
    SearchCriteria plain;
    plain.PlainSets = true;
    // The two kinds of set are joined by "or" instead, so both turn up.
    SearchCriteria bothSets = split;
    bothSets.PlainSets = true;
    SearchCriteria members;
    members.ZipMembers = true;
    members.MemberPattern = "rep*.txt";
    // Size is asked for but MinSize gets no value; that has to find nothing, not everything.
    SearchCriteria unconverted;
    unconverted.Size = true;
    SearchCriteria noMembers = members;
    noMembers.MemberPattern = "none*";
    const struct Case {
        const char* Name;
        SearchCriteria Criteria;
        QStringList Found;
    } cases[] = {
        {"over 1000 bytes", BySize(1000), {P("one/big.bin"), P("two/deep/er/far.bin")}},
        {"over 2999 bytes", BySize(2999), {P("two/deep/er/far.bin")}},
        {"size field that did not convert", unconverted, {}},
        {"patterns", patterns,
         {P("one/README"), P("one/old.txt"), P("one/small.txt"), P("one/sub/notes.TXT"), P("one/sub/report.txt"),
          P("two/note.txt")}},
        {"text in any case", text, {P("one/sub/notes.TXT"), P("two/note.txt")}},
        {"text in its case", textCase, {P("two/note.txt")}},
        {"one day", dates, {P("one/old.txt")}},
        {"size and dates together", sizeAndDates, {}},
        {"split sets", split, {P("one/set.001")}},
        {"other tools' sets", plain, {P("one/clip.mkv.001"), P("two/deep/clip.mkv.001")}},
        {"both kinds of set", bothSets, {P("one/clip.mkv.001"), P("one/set.001"), P("two/deep/clip.mkv.001")}},
        {"zip members", members, {P("one/archive.zip")}},
        {"zip members not there", noMembers, {}},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.Criteria, roots);
        EXPECT_EQ(r.Paths, c.Found) << c.Name;
        // The number Run returns has to agree with the rows handed over.
        EXPECT_EQ(r.Count, c.Found.size()) << c.Name;
    }
}

TEST_F(SearchEngineTree, RowsCarryPiecesSizesAndTheLargestSize) {
    const Result r = Run(BySize(1000), roots);
    ASSERT_EQ(r.Rows.size(), 2u);
    // Looked up by path, so the check doesn't depend on which row came first.
    std::map<QString, QStringList> byPath;
    for (const QStringList& row : r.Rows) byPath[row.value(0)] = row;
    const QStringList big = byPath[P("one/big.bin")];
    ASSERT_EQ(big.size(), 9);
    // 2000 / 488 is a little over 4, so a fifth piece is needed; the 3000 bytes below come to 6.1
    // and so to 7.
    EXPECT_EQ(big[1], "5") << "pieces of 1000 bytes carry 488 of them each";
    // Cell 2 is the size for reading, cell 7 the same size as a bare number.
    EXPECT_EQ(big[2], "2,000");
    EXPECT_EQ(big[7], "2000");
    EXPECT_EQ(byPath[P("two/deep/er/far.bin")][1], "7");
    EXPECT_EQ(r.Largest, 3000);

    SearchCriteria split;
    split.SplitSets = true;
    const Result pieces = Run(split, roots);
    ASSERT_EQ(pieces.Rows.size(), 1u);
    EXPECT_EQ(pieces.Rows[0][1], "") << "no piece count for a split set";
}

TEST_F(SearchEngineTree, OnlyTheRootsGivenAreWalked) {
    EXPECT_EQ(Run(BySize(1000), {roots[1]}).Paths, QStringList{P("two/deep/er/far.bin")});
    EXPECT_EQ(Run(BySize(1000), {}).Count, 0);
    EXPECT_EQ(Run(BySize(1000), {P("none/")}).Count, 0) << "a root that is gone finds nothing";
}

// Names are bytes: one that is not UTF-8, blanks, quotes, a tab and a newline, and a
// leading "-", wildcards and a name of 255 bytes all come back whole in their own first cell.
TEST_F(SearchEngineTree, OddNamesKeepTheirRowWhole) {
    const std::vector<std::string> names = {"caf\xe9.bin", "-lead.bin", "two  blanks 'q' \"d\".bin",
                                            "tab\there.bin", "line\nbreak.bin", "star*?[x].bin",
                                            std::string(251, 'n') + ".bin"};
    // 1500 bytes put these files over the limit of 1000, whatever their names.
    for (const std::string& name : names) WriteFile(dir / ("two/" + name), std::string(1500, 'x'));
    const Result r = Run(BySize(1000), {roots[1]});
    // One more than the names, for far.bin, which is in this root too.
    EXPECT_EQ(r.Count, static_cast<qint64>(names.size()) + 1);
    for (const QStringList& row : r.Rows) {
        EXPECT_EQ(row.size(), 9) << row.value(0).toStdString();
        // If a tab or newline split a row, the cells would shift and the size would no longer be
        // in cell 7.
        EXPECT_EQ(row.value(7), row.value(0).endsWith("far.bin") ? "3000" : "1500") << row.value(0).toStdString();
    }
    for (const std::string& name : names) {
        // The name that isn't UTF-8 is not compared as text; the count and the row checks above
        // still cover it.
        if (name == "caf\xe9.bin") continue;
        EXPECT_TRUE(r.Paths.contains(P(("two/" + name).c_str()))) << name;
    }
}

// Chooses roots from drive entries and the stored selection, which is "All" or a comma-separated
// list of paths, each followed by blanks and a label in brackets. Type '2' drives and entries with
// a false flag stay out even when they are selected by name. A path has to match whole: "/ho"
// doesn't stand for "/home/".
TEST(SearchEngineRoots, FixedListedAndChosenDrivesOnly) {
    const std::vector<shell::DriveEntry> drives = {
        {"/", '3'}, {"/home/", '3'}, {"/media/stick/", '2'}, {"/boot/", '3', false}, {"/data/", '3'}};
    const struct Case {
        const char* Selected;
        QStringList Roots;
    } cases[] = {
        {"All", {"/", "/home/", "/data/"}},
        {"", {}},
        {"/home/    (home)", {"/home/"}},
        {"/    (root),/data/    ()", {"/", "/data/"}},
        {"/media/stick/    (stick),/boot/    ()", {}},
        {"/ho", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(search::SearchRoots(drives, c.Selected), c.Roots) << c.Selected;

    std::vector<shell::DriveEntry> many;
    // Forty fixed drives, of which the first 30 are taken in order, d0 to d29.
    for (int i = 0; i < 40; ++i) many.push_back({QString("/d%1/").arg(i), '3'});
    const QStringList roots = search::SearchRoots(many, "All");
    ASSERT_EQ(roots.size(), 30);
    EXPECT_EQ(roots.back(), "/d29/");
}

// A mount below a root is another drive: its files are not the root's.
TEST_F(SearchEngineTree, OtherMountsBelowARootAreLeftOut) {
    ASSERT_EQ(::mkdir((dir / "two/mnt").c_str(), 0755), 0);
    SmallDisk disk(1 << 20);
    // Mounting needs rights that a test machine may not give; the test is then skipped instead of
    // failed.
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // The disk mounted over a folder of the tree.
    ASSERT_EQ(RunProgram({"mount", "--bind", disk.Path(), dir / "two/mnt"}), 0);
    // Far over the limit of 1000, so it would be listed if the walk went into the mount.
    WriteFile(dir / "two/mnt/inside.bin", std::string(5000, 'i'));
    const Result r = Run(BySize(1000), {roots[1]});
    // Unmounted before the check, so that the mount doesn't outlast the test and stand in the way
    // of removing the folder.
    RunProgram({"umount", dir / "two/mnt"});
    EXPECT_EQ(r.Paths, QStringList{P("two/deep/er/far.bin")});
}

TEST_F(SearchEngineTree, CancelDuringTheWalkStopsBeforeAnyRowAndTheNextRoot) {
    // With 1100 bytes these files would all pass the size test, so a missing row can only be due
    // to the cancel.
    for (int i = 0; i < 3000; ++i) WriteFile(dir / ("one/f" + std::to_string(i) + ".bin"), std::string(1100, 'c'));
    SearchEngine engine(BySize(1000), 1000);
    bool cancel = false;
    QStringList scannedRoots;
    int batches = 0;
    engine.Cancelled = [&] { return cancel; };
    // The first report of progress asks for the cancel. Roots are noted once each, so that a
    // second root would show up in the list.
    engine.Scanned = [&](const QString& root, qint64) {
        if (!scannedRoots.contains(root)) scannedRoots << root;
        cancel = true;
    };
    engine.Found = [&](std::vector<QStringList>&) { ++batches; };
    EXPECT_EQ(engine.Run(roots), 0);
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(scannedRoots, QStringList{roots[0]});
}

TEST_F(SearchEngineTree, CancelWhileRowsComeKeepsTheRowsFound) {
    for (int i = 0; i < 3000; ++i) WriteFile(dir / ("one/many" + std::to_string(i) + ".log"), "x");
    SearchCriteria many;
    many.Patterns = true;
    // Matches the 3000 new files and nothing else in the tree.
    many.ActivePatterns = {"many*.log"};
    SearchEngine engine(many, 1000);
    // The rows reach the window's thread while the filter goes on: it stops soon after
    // the cancel, and every row it found up to then is handed over.
    std::atomic<int> rows = 0;
    // Found adds to the counter and this reads it, possibly on different threads; that is why it
    // is atomic.
    engine.Cancelled = [&] { return rows >= 5; };
    engine.Found = [&](std::vector<QStringList>& found) { rows += static_cast<int>(found.size()); };
    const qint64 found = engine.Run(roots);
    EXPECT_GE(found, 5);
    EXPECT_LT(found, 3000) << "stopped before the end of the folder";
    // No row may be lost or counted twice between the filter and the hand-over.
    EXPECT_EQ(rows, found);
}

// The grid takes the first rows one by one, so that they show at once, and the rest
// in batches: a few large inserts, not one per row.
TEST_F(SearchEngineTree, RowsComeInGrowingBatches) {
    for (int i = 0; i < 3000; ++i) WriteFile(dir / ("one/f" + std::to_string(i) + ".bin"), std::string(1100, 'c'));
    SearchEngine engine(BySize(1000), 1000);
    std::vector<size_t> batches;
    engine.Found = [&](std::vector<QStringList>& rows) { batches.push_back(rows.size()); };
    // The 3000 new files and big.bin. exact.bin and clip.mkv.001 have 1000 bytes, which isn't more
    // than 1000.
    EXPECT_EQ(engine.Run({roots[0]}), 3001);
    size_t rows = 0;
    for (size_t b : batches) rows += b;
    EXPECT_EQ(rows, 3001u);
    ASSERT_GE(batches.size(), 5u);
    // The first five rows come alone. The other 2996 then have to fit into fewer than 295 batches,
    // more than ten rows each on average.
    EXPECT_EQ(std::vector<size_t>(batches.begin(), batches.begin() + 5), std::vector<size_t>(5, 1));
    EXPECT_LT(batches.size(), 300u) << "one insert per row or close to it";
}
