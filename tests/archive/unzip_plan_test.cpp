/*
 * Checks the text side of unzipping, with no window or archive: the switches given to unzip, the
 * cells of a grid row, the summary lines and the fixed-width history file. A row is built as
 * tab-separated cells, and the history is written from those same cells, so a change in their
 * order shows in both.
 */
#include "qt_print.h"
#include "unzip_plan.h"

#include <gtest/gtest.h>

using namespace archive;

TEST(UnzipPlan, SwitchTable) {
    struct Case {
        bool Remove, Freshen, Never;
        const char* Switches;
    } cases[] = {{false, false, false, "-o"}, {false, false, true, "-n"},    {true, false, false, "-o -j"},
                 {false, true, false, "-o -f"}, {false, true, true, "-n"}, {true, true, false, "-o -j -f"}};
    // -n wins: with Never set, Freshen is dropped, as in the fifth case. Without it, -o keeps
    // unzip from asking before it overwrites.
    for (const Case& c : cases)
        EXPECT_EQ(UnzipSwitchText({c.Remove, c.Freshen, c.Never}), c.Switches) << c.Remove << c.Freshen << c.Never;
    // To unzip, *.* matches only names with a dot, so it becomes * to take in names such as
    // README.
    EXPECT_EQ(UnzipEntries("*.*"), "*");
    EXPECT_EQ(UnzipEntries("*.txt"), "*.txt");
}

TEST(UnzipPlan, GridFormatAndRows) {
    EXPECT_EQ(ArchiveGridFormat(), "<File Name" + QString(52, ' ') + "|>Size(Zip)  |>Size(Unzip)|>Ratio|^DateStamp" +
                                       QString(20, ' ') +
                                       "|^CRC32         |^Signature     |^Version  |^Level       ||");
    // Day comes before month in the struct and after it in the cell. The CRC 1E10 must stay text
    // and not turn into a number; the last two cells repeat the sizes without grouping.
    MemberInfo m{"docs/a.txt", "1E10", 1, 3, 1999, 14, 5, 6, 67324752, 20, 400, 12345, 97, 5};
    EXPECT_EQ(ArchiveGridRow(m).split('\t'),
              (QStringList{"docs/a.txt", "400", "12,345", "97%", "03/01/1999  14:05:06", "1E10", "67324752", "20",
                           "Maximum", "400", "12345"}));
    const QStringList levels{"", "None", "Super Fast", "Fast", "Normal", "Maximum", ""};
    for (int type = 0; type <= 6; ++type) EXPECT_EQ(LevelName(type), levels[type]) << type;
}

TEST(UnzipPlan, SummaryAndHistoryLines) {
    EXPECT_EQ(UnzipSummaryLines("/a.zip", "/t/", "*.txt", {true, true, true}),
              (QStringList{"Unzip the following zip archive:", "/a.zip", " ", "Target directory:", "/t/", " ",
                           "Unzip options:", "Include file names with pattern  ' *.txt '",
                           "Do not include directory entries", "Freshen existing target files only",
                           "Do not overwrite existing target files"}));
    EXPECT_EQ(UnzipSummaryLines("/a.zip", "/t/", "*.*", {}).mid(8),
              (QStringList{"Include directory entries", "Add/update target files",
                           "Overwrite existing target files with current version"}));

    MemberInfo a{"a.txt", "ABCD", 2, 8, 2002, 23, 48, 46, 67324752, 20, 400, 1000, 60, 4};
    const QStringList cells = ArchiveGridRow(a).split('\t');
    shell::HistoryLines lines;
    AddUnzipHistory(lines, "/z/a.zip", "/t/", {cells, QStringList{QString(30, 'n')}}, QDateTime(QDate(2002, 8, 2), QTime(1, 0)));
    const QStringList& l = lines.Lines();
    // Five heading lines, three for the archive and target, two for each of the two members, three
    // to close.
    ASSERT_EQ(l.size(), 5 + 3 + 4 + 3);
    EXPECT_EQ(l[1], " Vantrel - Unzip file operation history file ");
    EXPECT_EQ(l.mid(5, 3), (QStringList{" File name to unzip  /z/a.zip", " Target directory    /t/", "  "}));
    EXPECT_EQ(l[8], " a.txt" + QString(18, ' ') + " 400" + QString(10, ' ') + " 1,000" + QString(8, ' ') + " 60% ");
    // Fields of 23, 13, 13 and 4 characters with a space before each. The second member has a name
    // and no other cells; blanks keep its line at 57 too.
    EXPECT_EQ(l[8].size(), 57);
    EXPECT_EQ(l[9], "     08/02/2002  23:48:46    ABCD      67324752  20    Normal   ");
    EXPECT_EQ(l[9].size(), 64);
    EXPECT_EQ(l[10], " " + QString(23, 'n') + QString(33, ' ')) << "a long name is cut to its field";
    EXPECT_EQ(l.mid(12), (QStringList{"  ", QString(59, '='), "  "}));
}
