/*
 * Runs the quick splitter on real files in temporary folders and checks what ends up on disk:
 * numbered pieces, a batch file, a shell script and a .crc file. The work has two steps:
 * PlanQuickOutputs chooses the names and reports files in the way, then QuickSplitFile writes to
 * that plan, returning 0 on success and 4 in the failures tested here. Split joins both steps;
 * tests about kept files or planted links call them apart, to inspect the plan or change the
 * folder in between. Names lists hidden files too, which is how leftover temporary files are
 * caught.
 */
#include "network_mount.h"
#include "qt_print.h"
#include "quick_split.h"
#include "small_disk.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace split;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// QuickSplit into `folder` as the window does: plan the names, then write.
int Split(const QString& path, const QString& folder, int64_t size, int& count,
          const std::function<bool(int)>& progress = {}) {
    // The same size goes to the plan and to the write, since the plan already fixes how many piece
    // names there are. `count` receives the number of pieces; an empty `progress` is allowed.
    return QuickSplitFile(path, PlanQuickOutputs(path, folder, size), size, count, progress);
}

// The names in a folder, hidden ones too.
QStringList Names(const std::string& folder) {
    // Hidden is needed to see temporary files, whose names start with a dot, and System makes Qt
    // list broken links as well. Sorting by name lets the tests compare against fixed lists.
    return QDir(Q(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

TEST(QuickSplit, NamesAndCounts) {
    EXPECT_EQ(QuickBaseName("report.final.doc"), "report") << "the first dot, not the last";
    EXPECT_EQ(QuickBaseName("README"), "README");
    EXPECT_EQ(QuickPieceName("r", 1), "r.001");
    EXPECT_EQ(QuickPieceName("r", 10), "r.010");
    EXPECT_EQ(QuickPieceName("r", 100), "r.100");
    EXPECT_EQ(QuickPieceName("r", 999), "r.999");
    // The count rounds up: 2001 bytes in pieces of 1000 make two full pieces and one of a single
    // byte. An empty file or a piece size of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(QuickPieceCount(2000, 1000), 2);
    EXPECT_EQ(QuickPieceCount(2001, 1000), 3);
    EXPECT_EQ(QuickPieceCount(0, 1000), 0);
    EXPECT_EQ(QuickPieceCount(2000, 0), 0);
    EXPECT_EQ(QuickPieceCount(999, 1), 999);
    // The count is not capped at 999, the last number tested with three digits, so a caller can
    // tell that a split would need too many pieces.
    EXPECT_EQ(QuickPieceCount(1000, 1), 1000);
}

TEST(QuickSplit, BatchLinesCharacterForCharacter) {
    const QStringList lines = QuickBatchLines("report.final.doc", 1234567, 3);
    // Thirteen lines come before the first copy command, then one copy line per piece and a
    // closing echo: 13 + 3 + 1 = 17.
    ASSERT_EQ(lines.size(), 13 + 3 + 1);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"@echo off", ":", ": This batch (.bat) file was created by Vantrel"}));
    // Only the start of this line is fixed here; the comparison of the full text resumes at index
    // 4.
    EXPECT_TRUE(lines[3].startsWith(": "));
    // The first copy creates the output from piece 1 and each later one appends a single piece to
    // it, so the order of these lines is the order of the data.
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
    // The tail adds 13 bytes to 2001, so the 2014 bytes fall into pieces of 1000, 1000 and 14.
    // Apostrophes in both the file name and the data show that the script's quoting copes with
    // them.
    const std::string data = testing_support::RandomBytes(2001, 6) + "it's 'quoted'";
    WriteFile(dir / "it's a.b.bin", data);
    QDir().mkpath(Q(dir / "out"));
    int count = 0, last = -1;
    ASSERT_EQ(Split(Q(dir / "it's a.b.bin"), Q(dir / "out/"), 1000, count, [&](int p) {
                  last = p;
                  return true;
              }),
              0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(QFileInfo(Q(dir / "out/it's a.001")).size(), 1000);
    EXPECT_EQ(QFileInfo(Q(dir / "out/it's a.003")).size(), static_cast<qint64>(data.size()) - 2000);
    const std::string batch = ReadFile(dir / "out/it's a.bat");
    // Searching with CR LF on both sides proves the line ends as well as the command.
    EXPECT_NE(batch.find("\r\ncopy /b \"it's a.b.bin\"+\"it's a.003\"\r\n"), std::string::npos);
    EXPECT_EQ(batch.substr(batch.size() - 2), "\r\n");
    EXPECT_TRUE(QFileInfo(Q(dir / "out/it's a.sh")).isExecutable());
    // The script works from any folder and writes the file beside the pieces.
    EXPECT_EQ(testing_support::RunProgram({"sh", dir / "out/it's a.sh"}, dir.Path()), 0);
    EXPECT_EQ(ReadFile(dir / "out/it's a.b.bin"), data);
}

// QuickPieceCount gives 0 for an empty file, yet the split still writes one piece of zero bytes,
// so that the batch file has something to copy. The batch then goes from the first copy straight
// to the echo, with no append line.
TEST(QuickSplit, EmptyFileGivesOneEmptyPiece) {
    TempDir dir;
    WriteFile(dir / "empty.txt", "");
    int count = 0;
    ASSERT_EQ(Split(Q(dir / "empty.txt"), Q(dir.Path() + "/"), 1000, count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(QFileInfo(Q(dir / "empty.001")).size(), 0);
    const std::string batch = ReadFile(dir / "empty.bat");
    EXPECT_NE(batch.find("copy /b \"empty.001\" \"empty.txt\"\r\necho File"), std::string::npos);
    EXPECT_EQ(Split(Q(dir / "empty.txt"), Q(dir.Path() + "/"), 0, count), 4) << "no piece size below 1";
    EXPECT_EQ(Split(Q(dir / "none.txt"), Q(dir.Path() + "/"), 10, count), 4);
}

// The script of "setup.sh" would be "setup.sh" itself; a foreign "setup.bat" is the user's.
TEST(QuickSplit, TheSourceAndForeignFilesUnderTheScriptNamesAreKept) {
    TempDir dir;
    // The text is 26 bytes, so the source has 1526: two pieces at size 1000 here, four at size 500
    // in the second run below.
    const std::string data = "#!/bin/sh\necho installing\n" + testing_support::RandomBytes(1500, 8);
    WriteFile(dir / "setup.sh", data);
    WriteFile(dir / "setup.bat", "@echo off\r\necho the user's own batch file\r\n");
    const QString folder = Q(dir.Path() + "/");
    // Both default names are taken, one by the user's batch file and the other by the source
    // itself. Each moves on to the suffix _2 and leaves a note that can be shown to the user.
    QuickOutputs outputs = PlanQuickOutputs(Q(dir / "setup.sh"), folder, 1000);
    EXPECT_EQ(outputs.Batch, folder + "setup_2.bat");
    EXPECT_EQ(outputs.Script, folder + "setup_2.sh");
    EXPECT_EQ(outputs.Notes, (QStringList{"setup.bat is kept: the batch file is named setup_2.bat",
                                          "setup.sh is kept: the shell script is named setup_2.sh"}));
    EXPECT_TRUE(outputs.Foreign.isEmpty());
    int count = 0;
    ASSERT_EQ(QuickSplitFile(Q(dir / "setup.sh"), outputs, 1000, count, {}), 0);
    EXPECT_EQ(ReadFile(dir / "setup.sh"), data);
    EXPECT_EQ(ReadFile(dir / "setup.bat"), "@echo off\r\necho the user's own batch file\r\n");
    EXPECT_TRUE(QFileInfo(Q(dir / "setup_2.sh")).isExecutable());
    // The script rebuilds the file beside the pieces: moved to another folder, it makes a copy.
    QDir().mkpath(Q(dir / "copy"));
    // The source is left out of the copy on purpose: in the new folder, setup.sh can only come
    // from the script joining the two pieces.
    for (const char* name : {"setup.001", "setup.002", "setup_2.sh"}) QFile::copy(Q(dir / name), Q(dir / "copy/") + name);
    EXPECT_EQ(testing_support::RunProgram({"sh", dir / "copy/setup_2.sh"}), 0);
    EXPECT_EQ(ReadFile(dir / "copy/setup.sh"), data);

    // Again: its own batch file and script of the first run are replaced, not a third name taken.
    outputs = PlanQuickOutputs(Q(dir / "setup.sh"), folder, 500);
    EXPECT_EQ(outputs.Script, folder + "setup_2.sh");
    EXPECT_EQ(outputs.Batch, folder + "setup_2.bat");
    EXPECT_TRUE(outputs.Foreign.isEmpty()) << "the first two pieces are the earlier run's";
    ASSERT_EQ(QuickSplitFile(Q(dir / "setup.sh"), outputs, 500, count, {}), 0);
    EXPECT_EQ(count, 4);
    // The fourth piece appears in the script only if it was rewritten for the new piece size, so
    // this tells a replaced script from one left over from the first run.
    EXPECT_NE(ReadFile(dir / "setup_2.sh").find("'setup.004'"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "setup.sh"), data);
}

TEST(QuickSplit, PiecesOverFilesItDidNotWriteNeedAYes) {
    TempDir dir;
    const QString folder = Q(dir.Path() + "/");
    WriteFile(dir / "data.bin", testing_support::RandomBytes(2500, 9));
    WriteFile(dir / "data.002", "the user's own file");
    // The link's target does not exist. A check that follows links would report data.003 as
    // absent, so the plan has to look at the link itself to list it as foreign.
    QFile::link(Q(dir / "elsewhere.txt"), Q(dir / "data.003"));
    QuickOutputs outputs = PlanQuickOutputs(Q(dir / "data.bin"), folder, 1000);
    EXPECT_EQ(outputs.Foreign, (QStringList{folder + "data.002", folder + "data.003"}));
    EXPECT_FALSE(outputs.SourceAmongPieces);

    // A file named like its own first piece is never written over.
    WriteFile(dir / "movie.001", "the file being split");
    // Twenty bytes in pieces of 10 give movie.001 and movie.002, and the first is the source. The
    // plan only reports this; QuickSplitFile has to refuse by itself, which the return value 4 and
    // the unchanged content below confirm.
    outputs = PlanQuickOutputs(Q(dir / "movie.001"), folder, 10);
    EXPECT_TRUE(outputs.SourceAmongPieces);
    int count = 0;
    EXPECT_EQ(QuickSplitFile(Q(dir / "movie.001"), outputs, 10, count, {}), 4);
    EXPECT_EQ(ReadFile(dir / "movie.001"), "the file being split");
}

// Links planted at the names after the names were chosen are replaced, not followed.
TEST(QuickSplit, PlantedLinksAreReplacedNotFollowed) {
    TempDir dir;
    const QString folder = Q(dir.Path() + "/");
    const std::string data = testing_support::RandomBytes(2500, 10);
    WriteFile(dir / "data.bin", data);
    WriteFile(dir / "victim.txt", "precious");
    // The plan must come before the links are made, or it would see them and could choose other
    // names. This order leaves the write step alone to deal with them.
    const QuickOutputs outputs = PlanQuickOutputs(Q(dir / "data.bin"), folder, 1000);
    for (const QString& name : {outputs.Pieces[1], outputs.Batch, outputs.Script, outputs.Crc})
        ASSERT_TRUE(QFile::link(Q(dir / "victim.txt"), name));
    int count = 0;
    ASSERT_EQ(QuickSplitFile(Q(dir / "data.bin"), outputs, 1000, count, {}), 0);
    EXPECT_EQ(ReadFile(dir / "victim.txt"), "precious");
    for (const QString& name : {outputs.Pieces[1], outputs.Batch, outputs.Script, outputs.Crc})
        EXPECT_FALSE(QFileInfo(name).isSymLink()) << name.toStdString();
    EXPECT_EQ(ReadFile(dir / "data.001") + ReadFile(dir / "data.002") + ReadFile(dir / "data.003"), data);
    EXPECT_EQ(Names(dir.Path()), (QStringList{"data.001", "data.002", "data.003", "data.bat", "data.bin", "data.crc",
                                              "data.sh", "victim.txt"})) << "no temporary file is left";
}

// A disk that fills up during the third piece: no piece is left half-written under its name.
TEST(QuickSplit, AFullDiskLeavesNoPartialPiece) {
    // Two pieces of 100 KiB fit into 256 KiB and the third does not. The source lies in a folder
    // of its own, so that it takes no room on the small disk.
    testing_support::SmallDisk disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs of our own";
    TempDir dir;
    const std::string data = testing_support::RandomBytes(600 * 1024, 11);
    WriteFile(dir / "big.iso", data);
    int count = 0;
    EXPECT_EQ(Split(Q(dir / "big.iso"), Q(disk.Path() + "/"), 100 * 1024, count), 4);
    const QStringList names = Names(disk.Path());
    for (const QString& name : names) {
        EXPECT_FALSE(name.startsWith(".")) << "temporary file left: " << name.toStdString();
        // Each file on the disk must be exactly one full piece, which also rules out a batch file,
        // script or .crc file written after the failure.
        EXPECT_EQ(QFileInfo(Q(disk / name.toStdString())).size(), 100 * 1024) << name.toStdString();
    }
    EXPECT_FALSE(names.isEmpty());
    EXPECT_LT(names.size(), 6);
}

// A name near the 255-byte limit in UTF-8 (two bytes a letter): the new file beside a
// piece must not need a longer name than the piece.
TEST(QuickSplit, NamesNearTheLengthLimit) {
    TempDir dir;
    const QString name = QString(120, QChar(0xE9)) + ".bin";
    // 120 letters of two bytes plus ".bin" make 244 bytes, and the pieces are just as long. A dot
    // in front and ".vtrl-partial-" behind would bring a temporary name to 259, over the limit.
    ASSERT_EQ(QFile::encodeName(name).size(), 244);
    const std::string data = testing_support::RandomBytes(1500, 12);
    WriteFile(Q(dir.Path() + "/").toStdString() + QFile::encodeName(name).toStdString(), data);
    int count = 0;
    ASSERT_EQ(Split(Q(dir.Path() + "/") + name, Q(dir / "out/"), 1000, count), 4) << "no such folder";
    QDir().mkpath(Q(dir / "out"));
    ASSERT_EQ(Split(Q(dir.Path() + "/") + name, Q(dir / "out/"), 1000, count), 0);
    EXPECT_EQ(count, 2);
    const QString base = QString(120, QChar(0xE9));
    EXPECT_EQ(Names(dir / "out"), (QStringList{base + ".001", base + ".002", base + ".bat", base + ".crc", base + ".sh"}));
}

// Two files of one base name: each set's batch file and script are its own.
TEST(QuickSplit, AnotherFileOfTheSameBaseNameGetsItsOwnScript) {
    TempDir dir;
    const QString folder = Q(dir.Path() + "/");
    WriteFile(dir / "a (x).b", "first file");
    WriteFile(dir / "a (x).c", "second file");
    int count = 0;
    ASSERT_EQ(Split(Q(dir / "a (x).b"), folder, 100, count), 0);
    // The first file's single piece, script and batch file are on disk now. Unlike a second run of
    // the same source, this plan must tell that they belong to another file, though the base name
    // is equal.
    const QuickOutputs outputs = PlanQuickOutputs(Q(dir / "a (x).c"), folder, 100);
    EXPECT_EQ(outputs.Script, folder + "a (x)_2.sh");
    EXPECT_EQ(outputs.Batch, folder + "a (x)_2.bat");
    EXPECT_EQ(outputs.Foreign, QStringList{folder + "a (x).001"}) << "the piece of the first file is not this set's";
}

namespace {

// A QuickSplit into `folder` killed half-way through a piece: every file under a
// final name is complete, nothing but the marked file of the killed piece remains
// (none where the file system writes it without a name), and the next run clears it.
void KilledQuickSplitLeavesOnlyCompletePieces(const std::string& folder) {
    const size_t marked = testing_support::HasUnnamedFiles(folder) ? 0 : 1;
    // Three pieces of 8 MiB each, large enough for progress to be reported in the middle of a
    // piece.
    const int64_t pieceSize = 8 << 20;
    const std::string data = testing_support::RandomBytes(3 * pieceSize, 23);
    WriteFile(folder + "/big.iso", data);
    int status = 0;
    const bool stalled = testing_support::KillWhenStalled(
        [&](const std::function<void()>& stall) {
            // Stalls once the first piece is done and another is under way.
            int count = 0;
            Split(Q(folder + "/big.iso"), Q(folder + "/"), pieceSize, count, [&](int percent) {
                // The first of three equal pieces ends at 33 percent, so a higher value means a
                // later piece has begun. The upper bound keeps the stall out of the finished
                // state.
                if (percent > 33 && percent < 100) stall();
                return true;
            });
        },
        status);
    ASSERT_TRUE(stalled) << "the child ended with " << WEXITSTATUS(status);

    QStringList hidden, shown;
    // Digits sort before letters, so the pieces come first in `shown` and big.iso comes last.
    for (const QString& name : Names(folder)) (name.startsWith(".") ? hidden : shown) << name;
    // The source and the pieces completed before the kill, each whole.
    ASSERT_GE(shown.size(), 2);
    ASSERT_LE(shown.size(), 3);
    EXPECT_EQ(shown.last(), "big.iso");
    for (int piece = 1; piece < shown.size(); ++piece) {
        EXPECT_EQ(shown[piece - 1], QuickPieceName("big", piece));
        // Comparing inside EXPECT_TRUE keeps a failure from printing 8 MiB of data twice.
        EXPECT_TRUE(ReadFile(folder + "/" + shown[piece - 1].toStdString()) ==
                    data.substr((piece - 1) * pieceSize, pieceSize)) << piece;
    }
    EXPECT_EQ(static_cast<size_t>(hidden.size()), marked) << hidden.join(", ").toStdString();
    // `shown` holds the complete pieces plus the source, so its size equals the number of the
    // piece that was cut off: with big.001 and big.iso, the marked file starts with
    // ".big.002.vtrl-partial-".
    for (const QString& name : hidden)
        EXPECT_TRUE(name.startsWith("." + QuickPieceName("big", static_cast<int>(shown.size())) + ".vtrl-partial-"))
            << name.toStdString();

    int count = 0;
    ASSERT_EQ(Split(Q(folder + "/big.iso"), Q(folder + "/"), pieceSize, count), 0);
    // This list includes hidden names, so an exact match also proves that the marked file of the
    // killed run is gone.
    EXPECT_EQ(Names(folder), (QStringList{"big.001", "big.002", "big.003", "big.bat", "big.crc", "big.iso", "big.sh"}));
    EXPECT_TRUE(ReadFile(folder + "/big.003") == data.substr(2 * pieceSize));
}

}  // namespace

TEST(QuickSplit, AKilledRunLeavesOnlyCompletePieces) {
    TempDir dir;
    KilledQuickSplitLeavesOnlyCompletePieces(dir.Path());
}

TEST(QuickSplit, AKilledRunOnANetworkShareLeavesAMarkedFileTheNextRunClears) {
    TempDir dir;
    // Declared after `dir`, so it is destroyed before the folder it was made from.
    testing_support::NetworkMount share(dir.Path());
    if (const std::string why = share.WhyNoNamedFallback(); !why.empty()) GTEST_SKIP() << why;
    KilledQuickSplitLeavesOnlyCompletePieces(share.Path());
}
