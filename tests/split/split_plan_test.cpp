/*
 * Pins the arithmetic and the texts of a split by calling the functions directly, with no window
 * opened. The SplitPlan tests cover names, menu sizes, piece sizes and their refusals, transfer
 * times, the gauge and the free-space check, mostly at the values where a result changes. The
 * SplitHistory tests let the code under test append to a HistoryLines and then compare its lines
 * by index, so a line added or dropped shifts those after it and fails the test. Header fills one
 * fixed summary for them and varies just the piece count and the number of recovery pieces.
 */
#include "qt_print.h"
#include "formats.h"
#include "split_plan.h"

#include <gtest/gtest.h>

using namespace split;

TEST(SplitPlan, BaseNamesAndPiecePaths) {
    // The base name ends before the last dot, so "a.b.c" keeps "a.b". A name without a dot stays
    // whole, and one whose only dot comes first leaves an empty base name.
    EXPECT_EQ(SplitBaseName("report.final.doc"), "report.final");
    EXPECT_EQ(SplitBaseName("archive"), "archive");
    EXPECT_EQ(SplitBaseName("a.b.c"), "a.b");
    EXPECT_EQ(SplitBaseName(".bashrc"), "");
    // The folder is passed with its closing slash and joined as it is. The number is padded to
    // three digits, so 9 gives .009 and 10 gives .010.
    EXPECT_EQ(PiecePath("/media/STICK/", "movie", 1), "/media/STICK/movie.001");
    EXPECT_EQ(PiecePath("/t/", "movie", 9), "/t/movie.009");
    EXPECT_EQ(PiecePath("/t/", "movie", 10), "/t/movie.010");
    EXPECT_EQ(PiecePath("/t/", "movie", 12), "/t/movie.012");
    EXPECT_EQ(PiecePath("/t/", "movie", 99), "/t/movie.099");
}

TEST(SplitPlan, DisketteSizeMenu) {
    auto sizes = DisketteSizes();
    ASSERT_EQ(sizes.size(), 3u);
    // The spacing inside the label is part of the expected text, including the two spaces before
    // 720K.
    EXPECT_EQ(sizes[0].Text, "  720K    3.5\"  Diskette");
    EXPECT_EQ(sizes[0].Bytes, 728822);
    EXPECT_EQ(sizes[1].Text, "1.44M    3.5\"  Diskette");
    EXPECT_EQ(sizes[1].Bytes, 1457664);
    EXPECT_EQ(sizes[2].Bytes, 2915288);
}

TEST(SplitPlan, MediaSizesBelowTheDiskettes) {
    QStringList texts;
    std::vector<int64_t> bytes;
    for (const MenuSize& size : MediaSizes()) {
        texts << size.Text;
        bytes.push_back(size.Bytes);
    }
    // Texts and sizes are gathered in menu order, so a reordered menu fails as well as a changed
    // one. The sizes are decimal, except the FAT32 entry: 4 * 1024^3 - 1 = 4294967295. That and
    // the larger ones do not fit a signed 32-bit integer, hence int64_t.
    EXPECT_EQ(texts, (QStringList{"100 MB", "700 MB (CD)", "4 GiB - 1 byte (FAT32 limit)", "4.7 GB (DVD)", "8.5 GB (DVD DL)",
                                  "25 GB (BD)"}));
    EXPECT_EQ(bytes, (std::vector<int64_t>{100000000, 700000000, 4294967295, 4700000000, 8500000000, 25000000000}));
}

// The smallest size of the menu that cuts the file into 99 pieces or fewer.
TEST(SplitPlan, TooManyPiecesNamesTheSizeThatFits) {
    const QString refusal = "Error: splits over 99 - ";
    // What counts is the data a piece can carry, its size less 512 bytes. For 150000000 bytes the
    // 1.44M size carries 99 * 1457152 = 144258048, too little, while 2.88M carries 99 * 2914776 =
    // 288562824, so 2.88M is named. The last two rows stand on either side of the largest entry's
    // limit: one byte more and the text points to equal pieces instead.
    const struct {
        int64_t FileSize;
        const char* Tail;
    } cases[] = {
        {150000000, "2.88M    3.5\"  Diskette or larger fits"},
        {72102690, "720K    3.5\"  Diskette or larger fits"},     // 99 pieces of 728310 bytes of data
        {72102691, "1.44M    3.5\"  Diskette or larger fits"},    // one byte more
        {1000000000, "100 MB or larger fits"},
        {30000000000, "700 MB (CD) or larger fits"},
        {99 * int64_t{24999999488}, "25 GB (BD) or larger fits"},
        {99 * int64_t{24999999488} + 1, "no size of the menu fits; choose Equal pieces..."},
    };
    for (const auto& c : cases) EXPECT_EQ(TooManyPiecesText(c.FileSize), refusal + c.Tail) << c.FileSize;
}

TEST(SplitPlan, EqualPiecesSizeAndItsRefusals) {
    const QString range = "The number of pieces must be a whole number from 1 to 99";
    // The size is the file divided by the count, rounded up, plus 512 bytes: 2500 / 7 gives 358,
    // and 358 + 512 = 870. Blanks around the count are accepted. A refused count gives 0 bytes and
    // a reason. Ten bytes cannot make six equal pieces, since 2 bytes of data each gives five
    // pieces and 1 byte each gives ten.
    const struct {
        int64_t FileSize;
        const char* Count;
        int64_t Bytes;
        QString Refusal;
    } cases[] = {
        {2500, "7", 870, {}},           {2500, " 7 ", 870, {}},       {100000003, "99", 1010614, {}},
        {2500, "1", 3012, {}},          {2500, "0", 0, range},        {2500, "100", 0, range},
        {2500, "-2", 0, range},         {2500, "2.5", 0, range},      {2500, "", 0, range},
        {2500, "99999999999", 0, range}, {10, "6", 0, "10 bytes cannot be cut into 6 pieces of one size"},
    };
    for (const auto& c : cases) {
        const EqualPieces equal = EqualPiecesSize(c.FileSize, c.Count);
        EXPECT_EQ(equal.Bytes, c.Bytes) << c.Count;
        EXPECT_EQ(equal.Refusal, c.Refusal) << c.Count;
    }
}

TEST(SplitPlan, SizeRefusals) {
    // Unreadable, blank and oversized input each get their own wording, and each text ends with
    // the size that stays in force. 300T is over the limit even if T is decimal, as 256 TiB is
    // about 281.5 * 10^12 bytes.
    EXPECT_EQ(SizeRefusalText("10X", 1457664),
              "\"10X\" is not a piece size: type bytes or a size such as 10M, 650MB, 1.5GiB; the piece size stays 1457664 bytes");
    EXPECT_EQ(SizeRefusalText("  ", 700000000), "No piece size typed; the piece size stays 700000000 bytes");
    EXPECT_EQ(SizeRefusalText("300T", 700000000),
              "\"300T\" is larger than a piece can be: at most 256 TiB; the piece size stays 700000000 bytes");
}

TEST(SplitPlan, TransferTimes) {
    struct Case {
        int64_t Bytes;
        int Baud;
        const char* Text;
    };
    // Option 1 works out at 3600 bytes a second: 1457664 / 3600 is 404.9, shown as 405 seconds or
    // 6 min 45 sec. Exact halves go to the even second, so 1.5 gives 2, 2.5 also gives 2 and 0.5
    // gives 0. Leading units that are zero are left out.
    for (const Case& c : {Case{1457664, 1, "6 min  45 sec"}, Case{7000, 3, "1 sec"}, Case{0, 1, "0 sec"},
                          Case{5400, 1, "2 sec"}, Case{9000, 1, "2 sec"}, Case{1800, 1, "0 sec"},
                          Case{4200 * 61, 2, "1 min  1 sec"}, Case{3600LL * 3725, 0, "1 hr  2 min  5 sec"}}) {
        EXPECT_EQ(TransferTimeText(TransferSeconds(c.Bytes, c.Baud)), QString("Transfer time for 1 split file: ") + c.Text)
            << c.Bytes << " at option " << c.Baud;
    }
}

TEST(SplitPlan, PieceGauge) {
    struct Case {
        int Count, Pictures;
        bool Plus;
    };
    // One picture stands for one piece up to eight. From nine on the pictures stay at eight and
    // the plus sign is set; a count of -1 gives an empty gauge.
    for (const Case& c : {Case{-1, 0, false}, Case{0, 0, false}, Case{3, 3, false}, Case{7, 7, false},
                          Case{8, 8, false}, Case{9, 8, true}, Case{99, 8, true}}) {
        EXPECT_EQ(GaugeFor(c.Count).Pictures, c.Pictures) << c.Count;
        EXPECT_EQ(GaugeFor(c.Count).Plus, c.Plus) << c.Count;
    }
}

namespace {

// The count is text because the summary holds it as a label, which may also be empty.
QStringList Header(const QString& count, int recovery = 0) {
    SplitSummary s;
    s.SourcePath = "/home/user/movie.mkv";
    s.TypeText = "Matroska video";
    s.SizeText = "3.00MB (3,145,728 bytes)";
    s.ModifiedText = "Friday, August 2, 2002 11:48:47 PM";
    s.AttributeText = "rw-r--r--";
    s.Crc32Text = "CBF43926";
    s.TargetFolder = "/media/STICK/";
    s.BaseName = "movie";
    s.CountLabel = count;
    s.TypedSize = "1457664";
    // Only the count "12" turns the replace warning on, so tests with another count see the "No
    // file replace warning" line.
    s.ReplaceWarning = count == "12";
    s.RecoveryPieces = recovery;
    shell::HistoryLines lines;
    AddSplitHeader(lines, s, QDateTime(QDate(2002, 8, 2), QTime(23, 48, 47)));
    return lines.Lines();
}

}  // namespace

TEST(SplitHistory, HeaderLines) {
    const QStringList h = Header("12");
    const QString eq = " " + QString(58, '=') + " ";
    ASSERT_EQ(h.size(), 20);
    EXPECT_EQ(h[0], eq);
    EXPECT_EQ(h[1], " Vantrel - File split operation history file ");
    EXPECT_EQ(h[2], " Friday, August 2, 2002 11:48:47 PM");
    EXPECT_EQ(h[3], eq);
    EXPECT_EQ(h[4], "  ");
    EXPECT_EQ(h[5], " Filename            /home/user/movie.mkv");
    EXPECT_EQ(h[6], " Type                Matroska video");
    EXPECT_EQ(h[7], " Size                3.00MB (3,145,728 bytes)");
    EXPECT_EQ(h[8], " Modified            Friday, August 2, 2002 11:48:47 PM");
    EXPECT_EQ(h[9], " Attributes:         rw-r--r--");
    EXPECT_EQ(h[10], " CRC32               CBF43926");
    EXPECT_EQ(h[11], " Split to directory  /media/STICK/");
    EXPECT_EQ(h[12], " # of split files    12");
    EXPECT_EQ(h[13], " #Bytes per split    1457664 Bytes");
    EXPECT_EQ(h[14], " Output file name(s) /media/STICK/movie.001  -");
    EXPECT_EQ(h[15], "                     /media/STICK/movie.012");
    EXPECT_EQ(h[16], "                     File replace warning");
    EXPECT_EQ(h[17], "  ");
    EXPECT_EQ(h[18], eq);
    EXPECT_EQ(h[19], "  ");
    // Index 21 is column 22. A label changed in length would move its value away from there and
    // break the alignment.
    for (int i = 5; i <= 13; ++i) EXPECT_EQ(h[i].mid(21, 1) != " ", true) << "values start in column 22: " << i;
}

TEST(SplitHistory, OutputNameLinesByCount) {
    // One piece gives one name line without a dash, so the warning moves up to index 15. Two or
    // more give the first and last names, and "0" or an empty label gives none, which puts the
    // warning at index 14.
    EXPECT_EQ(Header("1")[14], " Output file name(s) /media/STICK/movie.001");
    EXPECT_EQ(Header("1")[15], "                     No file replace warning");
    EXPECT_EQ(Header("9")[15], "                     /media/STICK/movie.009");
    EXPECT_EQ(Header("10")[15], "                     /media/STICK/movie.010");
    EXPECT_EQ(Header("0")[14], "                     No file replace warning") << "no name lines for no pieces";
    EXPECT_EQ(Header("")[14], "                     No file replace warning");
}

// The recovery lines follow the names of the pieces; none for no recovery pieces.
TEST(SplitHistory, RecoveryLinesByCount) {
    const QString indent(21, ' ');
    const struct {
        int Count;
        QStringList Lines;
    } cases[] = {
        {0, {indent + "File replace warning", "  "}},
        {1, {" Recovery pieces     1", " Recovery file(s)    /media/STICK/movie.r01", indent + "File replace warning"}},
        {2, {" Recovery pieces     2", " Recovery file(s)    /media/STICK/movie.r01  -", indent + "/media/STICK/movie.r02"}},
        {99, {" Recovery pieces     99", " Recovery file(s)    /media/STICK/movie.r01  -", indent + "/media/STICK/movie.r99"}},
    };
    for (const auto& c : cases) {
        const QStringList h = Header("12", c.Count);
        // With 12 pieces the header has 20 lines. One recovery piece adds a count line and one
        // name, 22 in all; more add a first and a last name, 23 in all.
        EXPECT_EQ(h.size(), 20 + (c.Count == 0 ? 0 : c.Count == 1 ? 2 : 3)) << c.Count;
        EXPECT_EQ(h.mid(14, 2), Header("12").mid(14, 2)) << "the piece names stay where they were";
        EXPECT_EQ(h.mid(16, c.Lines.size()), c.Lines) << c.Count;
    }
    SplitSummary printed;
    printed.TargetFolder = "/t/";
    printed.BaseName = "a";
    printed.CountLabel = "1";
    printed.RecoveryPieces = 3;
    EXPECT_TRUE(SplitSummaryLines(printed, true).contains(" Recovery pieces     3")) << "the printed summary too";
}

TEST(SplitHistory, RecoveryPieceLines) {
    shell::HistoryLines lines;
    // The Recovery flag changes the heading to "Completed recovery piece"; the path and size lines
    // keep their form.
    PieceRecord piece{.Piece = 2, .Count = 5, .Recovery = true, .Path = "/t/movie.r02", .InfoRead = true, .Size = 1457664};
    AddPieceLines(lines, piece);
    EXPECT_EQ(lines.Lines().mid(0, 3), (QStringList{" Completed recovery piece 2 of 5", "    /t/movie.r02", "    1,457,664 Bytes"}));
    EXPECT_EQ(RecoveryPath("/t/", "movie", 7), "/t/movie.r07");
    // Neighbouring numbers are drawn together into a range, so 1, 2, 3 become one entry, and 5,
    // after a gap, stands alone.
    EXPECT_EQ(RecoveryListText("movie", {1, 2, 3, 5}), "movie.r01 - movie.r03, movie.r05");
}

TEST(SplitHistory, PieceLines) {
    shell::HistoryLines lines;
    // With InfoRead left false the record still gives five lines: the size shows as 0 and the date
    // as undetermined.
    PieceRecord unread{.Piece = 2, .Count = 3, .Path = "/t/movie.002"};
    AddPieceLines(lines, unread);
    EXPECT_EQ(lines.Lines(), (QStringList{" Completed split for file 2 of 3", "    /t/movie.002", "    0 Bytes",
                                          "    Created date undetermined", "  "}));
    // The list keeps what was appended before, so it is emptied to let the indexes below start at
    // the new record.
    lines.Clear();
    PieceRecord disk{.Piece = 1, .Count = 3, .Path = "/media/A/movie.001", .InfoRead = true, .Size = 1457664,
                     .Date = 37470.99221, .Diskette = true, .Serial = "0A0B-0C0D", .VolumeName = "BACKUP",
                     .SlackCleaned = true};
    AddPieceLines(lines, disk);
    EXPECT_EQ(lines.Lines()[2], "    1,457,664 Bytes");
    EXPECT_EQ(lines.Lines()[3], "    " + LongDateTime(37470.99221));
    EXPECT_TRUE(lines.Lines()[3].contains("2002"));
    EXPECT_EQ(lines.Lines()[4], "    Diskette volume serial number:  0A0B-0C0D");
    EXPECT_EQ(lines.Lines()[5], "    Diskette volume Name:           BACKUP");
    EXPECT_EQ(lines.Lines()[6], "    File slack bytes cleaned");
    EXPECT_EQ(lines.Lines()[7], "  ");
    lines.Clear();
    // The size was read here, yet the date is refused: 29220.5 lies half a day before 29221.0,
    // which CheckDateValid accepts. 75972.0 is refused at the other end.
    PieceRecord old{.Piece = 1, .Count = 1, .Path = "/t/a.001", .InfoRead = true, .Size = 10, .Date = 29220.5};
    AddPieceLines(lines, old);
    EXPECT_EQ(lines.Lines()[3], "    Created date undetermined");
    EXPECT_TRUE(platform::CheckDateValid(29221.0));
    EXPECT_FALSE(platform::CheckDateValid(75972.0));
}

TEST(SplitPlan, FreeSpaceExactlyTheSizeFits) {
    // The free space comes first and the needed size second; equal values count as a fit.
    EXPECT_TRUE(FitsOnDisk(1457664, 1457664));
    EXPECT_FALSE(FitsOnDisk(1457663, 1457664));
    EXPECT_TRUE(FitsOnDisk(1457665, 1457664));
}
