/*
 * Checks the rules of the search on hand-made values, without a disk or a window. It covers the
 * matching of patterns, the reading of dates, extensions and pattern fields, the tests that need
 * only a file's name, size and kind, and the text of a result row. The functions called here get
 * what they need as arguments, so a case is just an input and its expected answer.
 */
#include "formats.h"
#include "qt_print.h"
#include "search_filter.h"

#include <gtest/gtest.h>

using namespace search;

// "*" stands for any run of characters, an empty one too, "?" for one character, "#" for one
// digit, and brackets for a set, turned round by "!". Case doesn't count, and the whole name has
// to fit: "r*.txt" refuses "readme.txt.bak".
TEST(SearchPatterns, Cases) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Matches;
    } cases[] = {
        {"*.*", "README", false},    {"*.*", "a.txt", true},      {"*.*", ".profile", true},
        {"*.TXT", "notes.txt", true}, {"*", "README", true},      {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},   {"file#.log", "file7.log", true}, {"file#.log", "filex.log", false},
        {"file#.log", "file.log", false}, {"[a-c]*", "Beta", true}, {"[!a-c]*", "beta", false},
        {"[!a-c]*", "delta", true},   {"[xyz].dat", "y.dat", true}, {"[xyz].dat", "w.dat", false},
        {"r*.txt", "readme.txt", true}, {"r*.txt", "readme.txt.bak", false}, {"*a*b*", "xaxxbx", true},
        {"a*", "", false},            {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesSearchPattern(c.Pattern, c.Name), c.Matches) << c.Pattern << " " << c.Name;
}

TEST(SearchPatterns, ExtensionsDatesAndActiveFields) {
    // A name without a dot gives ".", which no real extension gives. Otherwise it is the part
    // after the last dot, in capitals.
    EXPECT_EQ(SearchExtension("README"), ".");
    EXPECT_EQ(SearchExtension("set.001"), "001");
    EXPECT_EQ(SearchExtension("a.b.zip"), "ZIP");
    // Dates run from 1 January 1980 and stop before 2108, month first: 2/3/2004 is 3 February.
    EXPECT_FALSE(ParseSearchDate("12/31/1979"));
    EXPECT_EQ(ParseSearchDate("01/01/1980"), QDate(1980, 1, 1));
    EXPECT_EQ(ParseSearchDate("2/3/2004"), QDate(2004, 2, 3));
    EXPECT_FALSE(ParseSearchDate("2004-02-03"));
    EXPECT_FALSE(ParseSearchDate("13/01/2004"));
    EXPECT_FALSE(ParseSearchDate("01/01/2108"));
    EXPECT_EQ(ActivePatterns("*.*", "*.*", ""), QStringList{"*.*"}) << "fields 2 and 3 with *.* are left out";
    EXPECT_EQ(ActivePatterns("", "*.doc", "*.txt"), (QStringList{"*.doc", "*.txt"}));
}

// One item and one set of criteria are changed step by step, so the order of the lines matters.
TEST(SearchCriteriaTests, CheapTestsInOrder) {
    stamina::WalkItem file;
    file.Name = "exact.bin";
    file.Size = 1000;
    SearchCriteria size;
    size.Size = true;
    size.MinSize = 1000;
    EXPECT_FALSE(PassesCheapTests(file, size)) << "greater than only";
    file.Size = 1001;
    EXPECT_TRUE(PassesCheapTests(file, size));
    size.MinSize = std::nullopt;
    EXPECT_FALSE(PassesCheapTests(file, size)) << "a size field that does not convert finds nothing";
    // The second value is the smallest 32-bit number; with it even a file of 0 bytes counts as
    // larger.
    for (qint64 negative : {-1LL, -2147483648LL}) {
        size.MinSize = negative;
        for (int64_t bytes : {0, 1, 1001}) {
            file.Size = bytes;
            EXPECT_TRUE(PassesCheapTests(file, size)) << bytes << " bytes are greater than " << negative;
        }
    }
    file.Size = 1001;

    // Its name fits "*", so it can only be refused for being a folder.
    stamina::WalkItem folder = file;
    folder.Folder = true;
    SearchCriteria any;
    any.Patterns = true;
    any.ActivePatterns = {"*"};
    EXPECT_FALSE(PassesCheapTests(folder, any));

    SearchCriteria split;
    split.SplitSets = true;
    file.Name = "set.001";
    file.Size = 1;
    EXPECT_TRUE(PassesCheapTests(file, split)) << "sizes and patterns do not apply to split sets";
    file.Name = "set.002";
    EXPECT_FALSE(PassesCheapTests(file, split));

    SearchCriteria zip;
    zip.ZipMembers = true;
    // Only the name is judged here. An .EXE passes whether or not it holds an archive, as this
    // test has no content to look at.
    for (const char* name : {"a.zip", "setup.EXE"}) {
        file.Name = name;
        EXPECT_TRUE(PassesCheapTests(file, zip)) << name;
    }
    file.Name = "a.tar";
    EXPECT_FALSE(PassesCheapTests(file, zip));
}

TEST(SearchRows, CellsAndDates) {
    stamina::FileEntry file;
    file.Size = 1234567;
    file.Mode = 0644;
    // Days with a fraction: 29221 is the date, .5 is noon. The cells come out in the order
    // created, changed, accessed.
    file.Modified = 29221.5;   // 1 January 1980, noon
    file.Created = 29220.0;    // before 1980
    file.Accessed = 75972.0;   // 2108
    // The piece count is passed in as text and appears unchanged in the second cell.
    const QStringList cells = SearchCells("/d/a.bin", file, "3");
    ASSERT_EQ(cells.size(), 9) << "an empty last cell";
    EXPECT_EQ(cells[0], "/d/a.bin");
    EXPECT_EQ(cells[1], "3");
    EXPECT_EQ(cells[2], "1,234,567");
    EXPECT_EQ(cells[3], "Undetermined");
    EXPECT_EQ(cells[4], platform::GeneralDate(platform::DateFromDays(29221.5)));
    EXPECT_EQ(cells[5], "Undetermined");
    EXPECT_EQ(cells[6], "rw-r--r--");
    EXPECT_EQ(cells[7], "1234567");
    // The header names eight columns, one fewer than the cells in a row.
    EXPECT_EQ(SearchGridFormat().split('|').size(), 8);
}
