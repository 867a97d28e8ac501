#include "qt_print.h"
#include "quick_split.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace split;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(QuickSplit, NamesAndCounts) {
    EXPECT_EQ(QuickBaseName("report.final.doc"), "report") << "the first dot, not the last";
    EXPECT_EQ(QuickBaseName("README"), "README");
    EXPECT_EQ(QuickPieceName("r", 1), "r.001");
    EXPECT_EQ(QuickPieceName("r", 10), "r.010");
    EXPECT_EQ(QuickPieceName("r", 100), "r.100");
    EXPECT_EQ(QuickPieceName("r", 999), "r.999");
    EXPECT_EQ(QuickPieceCount(2000, 1000), 2);
    EXPECT_EQ(QuickPieceCount(2001, 1000), 3);
    EXPECT_EQ(QuickPieceCount(0, 1000), 0);
    EXPECT_EQ(QuickPieceCount(2000, 0), 0);
    EXPECT_EQ(QuickPieceCount(999, 1), 999);
    EXPECT_EQ(QuickPieceCount(1000, 1), 1000);
}

TEST(QuickSplit, BatchLinesCharacterForCharacter) {
    const QStringList lines = QuickBatchLines("report.final.doc", 1234567, 3);
    ASSERT_EQ(lines.size(), 13 + 3 + 1);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"@echo off", ":", ": This batch (.bat) file was created by Vantrel"}));
    EXPECT_TRUE(lines[3].startsWith(": "));
    EXPECT_EQ(lines.mid(4),
              (QStringList{":", ": Output file name: report.final.doc   Size: 1,234,567 bytes",
                           ": Split file names: report.001-003", ":", ": Be sure the split files are in the same directory",
                           ": as this batch (.bat) file.", ":", ": Double-click this batch (.bat) file to start the merge.",
                           ":", "copy /b \"report.001\" \"report.final.doc\"",
                           "copy /b \"report.final.doc\"+\"report.002\"", "copy /b \"report.final.doc\"+\"report.003\"",
                           "echo File report.final.doc successfully merged."}));
    EXPECT_TRUE(QuickBatchLines("x", 999, 999)[6].endsWith(".001-999"));
}

TEST(QuickSplit, PiecesBatchAndScriptRebuildTheFile) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(2001, 6) + "it's 'quoted'";
    WriteFile(dir / "it's a.b.bin", data);
    QDir().mkpath(Q(dir / "out"));
    int count = 0, last = -1;
    ASSERT_EQ(QuickSplitFile(Q(dir / "it's a.b.bin"), Q(dir / "out/"), 1000, count, [&](int p) { last = p; }), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(QFileInfo(Q(dir / "out/it's a.001")).size(), 1000);
    EXPECT_EQ(QFileInfo(Q(dir / "out/it's a.003")).size(), static_cast<qint64>(data.size()) - 2000);
    const std::string batch = ReadFile(dir / "out/it's a.bat");
    EXPECT_NE(batch.find("\r\ncopy /b \"it's a.b.bin\"+\"it's a.003\"\r\n"), std::string::npos);
    EXPECT_EQ(batch.substr(batch.size() - 2), "\r\n");
    EXPECT_TRUE(QFileInfo(Q(dir / "out/it's a.sh")).isExecutable());
    // The script works from any folder and writes the file beside the pieces.
    EXPECT_EQ(testing_support::RunProgram({"sh", dir / "out/it's a.sh"}, dir.Path()), 0);
    EXPECT_EQ(ReadFile(dir / "out/it's a.b.bin"), data);
}

TEST(QuickSplit, EmptyFileGivesOneEmptyPiece) {
    TempDir dir;
    WriteFile(dir / "empty.txt", "");
    int count = 0;
    ASSERT_EQ(QuickSplitFile(Q(dir / "empty.txt"), Q(dir.Path() + "/"), 1000, count, {}), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(QFileInfo(Q(dir / "empty.001")).size(), 0);
    const std::string batch = ReadFile(dir / "empty.bat");
    EXPECT_NE(batch.find("copy /b \"empty.001\" \"empty.txt\"\r\necho File"), std::string::npos);
    EXPECT_EQ(QuickSplitFile(Q(dir / "empty.txt"), Q(dir.Path() + "/"), 0, count, {}), 4) << "no piece size below 1";
    EXPECT_EQ(QuickSplitFile(Q(dir / "none.txt"), Q(dir.Path() + "/"), 10, count, {}), 4);
}
