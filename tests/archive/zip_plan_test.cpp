/*
 * Pins the plain-text rules behind a zip run, with no window and no zip process: the switches, the
 * entry lines of the list, the summary, the history block and the result texts. The formats lean
 * on one another: the marker that ends a folder entry decides whether -R is on, and the same entry
 * lines appear again in the summary and the history. The comparisons are on exact strings, so
 * blanks and slashes count.
 */
#include "archive_events.h"
#include "qt_print.h"
#include "zip_plan.h"

#include <gtest/gtest.h>

using namespace archive;

TEST(ZipPlan, SwitchTexts) {
    ZipOptions defaults;
    EXPECT_EQ(ZipSwitchText(defaults), "-6 -S");
    // The flags stand in this order: hidden files (-S), store only (-0), no directory entries
    // (-D), modified files only (-f). The third is a negative, so false keeps the directory
    // entries.
    ZipOptions all{"9", true, true, true, true};
    EXPECT_EQ(ZipSwitchText(all), "-9 -S -0 -D -f");
    ZipOptions odd{"12", false, false, false, false};
    EXPECT_EQ(ZipSwitchText(odd), "") << "no level switch outside 1 to 9";
    EXPECT_EQ(SingleFileSwitches("6"), "-6 -R -S");
    EXPECT_EQ(SingleFileSwitches("12"), "-R -S");

    // The switch text carries from entry to entry.
    const QString tree = FolderEntry("/data", true), alone = FolderEntry("/data/", false);
    EXPECT_EQ(tree, "/data/   (Include sub directories)");
    EXPECT_EQ(alone, "/data/   (Directory only)");
    // Traced over the entries: "-6 -S" gains -R at the tree entry, keeps it over a plain file and
    // loses it at the directory-only entry. If -R stayed on there, a directory-only entry listed
    // after a tree one would be zipped with its subfolders.
    QString switches = ZipSwitchText(defaults);
    switches = SwitchesForEntry(switches, tree);
    EXPECT_EQ(switches, "-6 -S -R");
    EXPECT_EQ(SwitchesForEntry(switches, tree), "-6 -S -R") << "never twice";
    EXPECT_EQ(SwitchesForEntry(switches, "/data/x.txt"), "-6 -S -R") << "a single file changes nothing";
    switches = SwitchesForEntry(switches, alone);
    EXPECT_EQ(switches, "-6 -S");
    EXPECT_EQ(SwitchesForEntry("", tree), "-R");
}

TEST(ZipPlan, EntriesPatternsAndScratchFolders) {
    EXPECT_EQ(EntryFolder(FolderEntry("/data", true)), "/data/");
    EXPECT_EQ(EntryFolder(FolderEntry("/data", false)), "/data/");
    EXPECT_EQ(EntryFolder("/data/x.txt"), "");
    EXPECT_TRUE(IsSingleFile("/data/x.txt"));
    // A leading tab marks a description line, which counts neither as a file nor as a folder.
    EXPECT_FALSE(IsSingleFile("\tMy backup set"));
    EXPECT_FALSE(IsSingleFile(FolderEntry("/data", true)));
    EXPECT_EQ(CleanPattern("  \"*.doc\" "), "*.doc");
    // The folder comes back with no slash at either end, so it can be put below another folder; a
    // file in the root leaves nothing.
    EXPECT_EQ(ScratchFolderOf("/a/b/x.txt"), "a/b");
    EXPECT_EQ(ScratchFolderOf("/y.txt"), "");
}

TEST(ZipPlan, SummaryLines) {
    // The third flag is off, which reads as "Include directory entries". Store-only is reported
    // beside level 9, not in place of it.
    ZipOptions options{"9", false, true, false, true};
    EXPECT_EQ(ZipSummaryLines("/t/a.zip", true, {"/d/   (Directory only)", "/f.txt"}, "*.txt", options),
              (QStringList{"The target zip archive already exists:", "Update the target zip archive:", "/t/a.zip", " ",
                           "Zip the following files and directories:", "/d/   (Directory only)", "/f.txt", " ",
                           "Zip options:", "Include file names with pattern  ' *.txt '", "Zip compression level 9",
                           "Do not include system and hidden files", "Store files only, do not compress",
                           "Include directory entries", "Update with modified files only"}));
    const QStringList fresh = ZipSummaryLines("/t/a.zip", false, {}, "*.*", ZipOptions{});
    EXPECT_EQ(fresh.mid(0, 2), (QStringList{"Build the target zip archive:", "/t/a.zip"}));
    EXPECT_EQ(fresh.mid(fresh.size() - 3),
              (QStringList{"Include system and hidden files", "Include directory entries", "Add/update all files"}));
}

TEST(ZipPlan, HistoryLines) {
    shell::HistoryLines lines;
    AddZipHistory(lines, {"/d/   (Directory only)", "/e/   (Include sub directories)"}, "/t/", "a.zip",
                  QDateTime(QDate(2002, 8, 2), QTime(23, 48, 47)));
    const QStringList& l = lines.Lines();
    // Here 13 fixed lines and one for each of the two entries; ASSERT, because the indexing below
    // needs them to exist.
    ASSERT_EQ(l.size(), 15);
    EXPECT_EQ(l[0], " " + QString(58, '=') + " ");
    EXPECT_EQ(l[1], " Vantrel - Zip file operation history file ");
    EXPECT_EQ(l[3], l[0]);
    EXPECT_EQ(l.mid(4), (QStringList{"  ", " List of files and directories to zip ", "  ", " /d/   (Directory only)",
                                     " /e/   (Include sub directories)", "  ", " Target directory    /t/",
                                     " Target file name    a.zip", "  ", QString(59, '='), "  "}));
}

TEST(ArchiveResults, TextsOfTheCodes) {
    // The control's texts as its events carry them.
    const QString cancelled = " Operation canceled by the user ";
    // The code picks the form of the result. 12 replaces the control's wording, 28 keeps it with
    // the outer blanks trimmed, and 1, 6, 17, 82 and 259 all become 99, even where the control's
    // own text reports no errors.
    struct Case {
        int Code;
        QString Control;
        const char* Text;
    } cases[] = {{0, " Normal; no errors or warnings detected.", "0. Normal end"},
                 {12, " CorvZip has nothing to do", "12. Nothing to do"},
                 {16, " Bad parameters arguments", "16. Bad parameter argument(Check options)"},
                 {22, "", "22. Unable to find Czip32.dll"},
                 {27, " Invalid zip file to be created", "27. Invalid zip file to be created"},
                 {1, " Normal; no errors or warnings detected , but the Zip file is being used by another process",
                  "99. Operation cancelled"},
                 {6, cancelled, "99. Operation cancelled"},
                 {17, cancelled, "99. Operation cancelled"},
                 {259, cancelled, "99. Operation cancelled"},
                 {82, "", "99. Operation cancelled"},
                 {28, " This version will not write directly to removable or remote disks to avoid problems ",
                  "28. This version will not write directly to removable or remote disks to avoid problems"},
                 {35, "The list file passed isnot valid", "35. The list file passed isnot valid"},
                 {50, "Disk full", "50. Disk full"},
                 {75, "Path/File access error: /net/a.zip", "75. Path/File access error: /net/a.zip"}};
    for (const Case& c : cases) EXPECT_EQ(ArchiveResultText(c.Code, c.Control), c.Text) << c.Code;
}
