/*
 * Drives the file functions against real files in a temporary folder, checking what lies on disk
 * after a call as well as the answer. The helpers wrap lstat and mkdir and reduce a listing to its
 * names. Links, folders and named pipes are laid beside plain files to show what is refused or
 * left alone. A default Failure stands for success in the comparisons.
 */
#include "stamina.h"
#include "failure_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// lstat reports a link itself, so a link is not mistaken for the folder or file it points to.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// ASSERT_ macros return from the function they stand in, which must be void; a failure here leaves
// only the helper and the test goes on.
void MakeFolder(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }

std::vector<std::string> Names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.Name);
    return names;
}

}  // namespace

TEST(Files, FileExistsOnlyForFiles) {
    TempDir dir;
    WriteFile(dir / "f", "x");
    ASSERT_EQ(::symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
    EXPECT_TRUE(FileExists(dir / "f"));
    EXPECT_TRUE(FileExists(dir / "link"));
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir / "none"));
    EXPECT_FALSE(FileExists(""));
}

TEST(Files, FileInfoFillsTheRecord) {
    TempDir dir;
    MakeFolder(dir / "Docs");
    WriteFile(dir / "Docs/Report.TXT", std::string(1234, 'r'));
    ::chmod((dir / "Docs/Report.TXT").c_str(), 0640);
    // UTIME_OMIT leaves the access time alone; only the modification time is set, to a value read
    // back below.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "Docs/Report.TXT").c_str(), times, 0), 0);

    FileEntry e;
    ASSERT_EQ(DxFileInfo(dir / "Docs/Report.TXT", e), stamina::Failure{});
    EXPECT_EQ(e.Name, "Report.TXT");
    EXPECT_EQ(e.Size, 1234);
    EXPECT_EQ(e.Mode, 0640u);
    EXPECT_EQ(AttributeText(e.Mode), "rw-r-----");
    EXPECT_TRUE(e.Attributes & kAttrFile);
    EXPECT_FALSE(e.Attributes & kAttrHidden);
    int64_t seconds = 0, nanoseconds = 0;
    // The date is kept as an OLE date, so it is converted back to compare it with the second that
    // was set.
    ASSERT_TRUE(FromOleDate(e.Modified, seconds, nanoseconds));
    EXPECT_EQ(seconds, 1600000000);
    EXPECT_GT(e.Created, 29221.0);

    // A path in another case finds the file and reports its exact name.
    FileEntry upper;
    ASSERT_EQ(DxFileInfo(dir / "DOCS/REPORT.TXT", upper), stamina::Failure{});
    EXPECT_EQ(upper.Name, "Report.TXT");
    EXPECT_EQ(upper.Size, 1234);

    FileEntry folder, hidden;
    ASSERT_EQ(DxFileInfo(dir / "Docs", folder), stamina::Failure{});
    EXPECT_TRUE(folder.Attributes & kAttrFolder);
    WriteFile(dir / ".hidden", "");
    ASSERT_EQ(DxFileInfo(dir / ".hidden", hidden), stamina::Failure{});
    EXPECT_TRUE(hidden.Attributes & kAttrHidden);
    EXPECT_EQ(DxFileInfo(dir / "none", e).Code, kFileNotFound);
}

TEST(Files, ReadDirectoryListsMatchingFilesSorted) {
    TempDir dir;
    for (const char* name : {"b.001", "A.001", "c.txt", "README", "d.001"}) WriteFile(dir / name, name);
    MakeFolder(dir / "sub.001");
    std::vector<FileEntry> out;
    // Four names fit the pattern, but sub.001 is a folder and isn't counted.
    EXPECT_EQ(DxReadDirectory(dir / "*.001", out, 100).Value, 3);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"A.001", "b.001", "d.001"}));
    EXPECT_EQ(out[1].Size, 5);
    EXPECT_EQ(DxReadDirectory(dir / "*.*", out, 100).Value, 5) << "every name, README too";
    // The last argument is a cap, so two of the five come back.
    EXPECT_EQ(DxReadDirectory(dir / "*.*", out, 2).Value, 2);
    const Result<int> missing = DxReadDirectory(dir / "missing/*.*", out, 100);
    EXPECT_EQ(missing.Why.Code, kFolderNotFound);
    EXPECT_FALSE(ErrorText(missing.Why.Code).empty());
}

TEST(Files, KillFilesDeletesMatchesOnly) {
    TempDir dir;
    for (const char* name : {"zia1", "ZIA2.tmp", "keep.txt", "xzia"}) WriteFile(dir / name, "x");
    MakeFolder(dir / "ziafolder");
    // Case is ignored, and *.* asks for no dot, so zia1 and ZIA2.tmp both go; xzia only contains
    // the prefix and ziafolder is a folder, which leaves 2.
    EXPECT_EQ(DxKillFiles(dir / "zia*.*", 1).Value, 2);
    EXPECT_FALSE(FileExists(dir / "zia1"));
    EXPECT_FALSE(FileExists(dir / "ZIA2.tmp"));
    EXPECT_TRUE(FileExists(dir / "keep.txt"));
    EXPECT_TRUE(FileExists(dir / "xzia"));
    EXPECT_EQ(StatOf(dir / "ziafolder").st_mode & S_IFMT, static_cast<mode_t>(S_IFDIR));
    EXPECT_TRUE(DxKillFiles(dir / "none/*.*", 1).Why.Failed());
}

TEST(Files, KillDirectoryRemovesTreeWithoutFollowingLinks) {
    TempDir dir;
    MakeFolder(dir / "outside");
    WriteFile(dir / "outside/precious", "keep me");
    MakeFolder(dir / "Build");
    MakeFolder(dir / "Build/home");
    MakeFolder(dir / "Build/home/user");
    WriteFile(dir / "Build/home/user/a.txt", "a");
    // A removal that followed this link would empty the outside folder, which must survive.
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "Build/link").c_str()), 0);
    EXPECT_EQ(DxKillDirectory(dir / "Build/"), stamina::Failure{});
    EXPECT_NE(::access((dir / "Build").c_str(), F_OK), 0);
    EXPECT_EQ(ReadFile(dir / "outside/precious"), "keep me");
    EXPECT_EQ(DxKillDirectory(dir / "Build"), stamina::Failure{}) << "nothing to delete is no failure";
    // The root and an empty path are refused outright, since either mistake could cost far more
    // than one folder.
    EXPECT_TRUE(DxKillDirectory("/").Failed());
    EXPECT_TRUE(DxKillDirectory("").Failed());
    EXPECT_EQ(DxKillDirectory(dir / "outside/precious").Code, kNotAFolder);
}

TEST(Files, MakePathCreatesTheChain) {
    TempDir dir;
    EXPECT_EQ(MakePath(dir / "a/b/c"), stamina::Failure{});
    EXPECT_TRUE(S_ISDIR(StatOf(dir / "a/b/c").st_mode));
    EXPECT_EQ(MakePath(dir / "a/b/c/"), stamina::Failure{}) << "an existing chain is fine";
    WriteFile(dir / "file", "");
    EXPECT_TRUE(MakePath(dir / "file/sub").Failed());
    EXPECT_EQ(MakePath(dir / "file").Code, kNotAFolder);
}

TEST(Files, CopyKeepsContentModeAndDate) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(300000, 9);
    WriteFile(dir / "src", data);
    ::chmod((dir / "src").c_str(), 0600);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "src").c_str(), times, 0), 0);
    // The target exists already with other content, so the copy must replace it whole.
    WriteFile(dir / "dst", "old");
    EXPECT_EQ(CopyFileTo(dir / "src", dir / "dst"), stamina::Failure{});
    EXPECT_TRUE(ReadFile(dir / "dst") == data);
    EXPECT_EQ(StatOf(dir / "dst").st_mode & 07777, 0600u);
    EXPECT_EQ(StatOf(dir / "dst").st_mtim.tv_sec, 1500000000);
    // Opening the target for writing in the usual way would empty the source here, as both are one
    // file.
    EXPECT_EQ(CopyFileTo(dir / "src", dir / "src"), stamina::Failure{});
    EXPECT_TRUE(ReadFile(dir / "src") == data) << "copying onto itself keeps the file";
    EXPECT_TRUE(CopyFileTo(dir / "src", dir / "none/dst").Failed());
    EXPECT_TRUE(CopyFileTo(dir / "none", dir / "dst").Failed());
    EXPECT_TRUE(CopyFileTo(dir / "src", dir.Path()).Failed());
}

TEST(Files, TransferMovesOrCopies) {
    TempDir dir;
    MakeFolder(dir / "Zip");
    WriteFile(dir / "Test.zip", "sample");
    // The last argument chooses: 0 moves, so the source is gone, and 1 copies, so it stays.
    EXPECT_EQ(TransferFile(dir / "Test.zip", dir / "Zip/Test.zip", 0), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "Zip/Test.zip"), "sample");
    EXPECT_FALSE(FileExists(dir / "Test.zip"));
    EXPECT_EQ(TransferFile(dir / "Zip/Test.zip", dir / "copy.zip", 1), stamina::Failure{});
    EXPECT_TRUE(FileExists(dir / "Zip/Test.zip"));
    EXPECT_EQ(ReadFile(dir / "copy.zip"), "sample");
    EXPECT_TRUE(TransferFile(dir / "none", dir / "x", 0).Failed());
}

TEST(Files, CleanSlackKeepsContentAndDates) {
    TempDir dir;
    WriteFile(dir / "piece", "short content");
    // Both times are put in the past, so that a write that isn't undone shows as a newer date.
    struct timespec times[2] = {{1400000000, 0}, {1400000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "piece").c_str(), times, 0), 0);
    EXPECT_EQ(CleanSlack(dir / "piece"), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "piece"), "short content");
    EXPECT_EQ(StatOf(dir / "piece").st_mtim.tv_sec, 1400000000);
    EXPECT_TRUE(CleanSlack(dir / "none").Failed());
    EXPECT_TRUE(CleanSlack(dir.Path()).Failed());
}

// Start and Expected count bytes from 1, and an Expected of 0 means not found.
struct FindCase {
    const char* Label;
    std::string Text;
    int64_t Start;
    bool IgnoreCase;
    int64_t Expected;
};

TEST(Files, FindTextInFile) {
    TempDir dir;
    // 3 MiB of filler with markers, one across the 1 MiB block boundary.
    std::string content(3 << 20, '.');
    auto put = [&](size_t at, const std::string& text) { content.replace(at, text.size(), text); };
    put(10, "Hello World");
    // Three bytes, str, end the first block and addle begins the second, so a search that took
    // each block alone would miss it.
    put((1 << 20) - 3, "straddle");
    put((2 << 20) + 5, "hello again");
    put(content.size() - 3, "END");
    // A byte above 127 is negative where char is signed, which case folding has to allow for.
    content[100] = '\xFF';
    WriteFile(dir / "f", content);
    // Offset 1048573 becomes position 1048574 when counted from 1.
    const int64_t boundary = (1 << 20) - 3 + 1;
    // Hello at offset 10 is position 11; a start at 12 skips it, so the search ignoring case goes
    // on to the one at 2 MiB + 5, position 2 MiB + 6. END starts at size - 3, position size - 2.
    for (const FindCase& c : {
             FindCase{"AtStart", "Hello", 1, false, 11},
             FindCase{"AcrossBlocks", "straddle", 1, false, boundary},
             FindCase{"CaseSensitiveSkipsFirst", "hello", 1, false, (2 << 20) + 6},
             FindCase{"IgnoreCase", "HELLO", 1, true, 11},
             FindCase{"StartAfterFirst", "hello", 12, true, (2 << 20) + 6},
             FindCase{"AtEnd", "END", 1, false, static_cast<int64_t>(content.size()) - 2},
             FindCase{"Absent", "missing", 1, true, 0},
             FindCase{"StartPastEnd", "END", static_cast<int64_t>(content.size()) + 5, false, 0},
             FindCase{"NonLetterIgnoringCase", "\xFF", 1, true, 101},
             FindCase{"EmptyText", "", 1, false, 0},
         }) {
        EXPECT_EQ(FindTextInFile(dir / "f", c.Text, c.Start, c.IgnoreCase).Value, c.Expected) << c.Label;
    }
    EXPECT_TRUE(FindTextInFile(dir / "none", "x", 1, false).Why.Failed());
    EXPECT_TRUE(FindTextInFile(dir.Path(), "x", 1, false).Why.Failed());
}

TEST(Files, NamedPipeIsRefusedNotWaitedOn) {
    TempDir dir;
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(DxFileCRC32(dir / "pipe").Why.Code, kNotARegularFile);
    EXPECT_TRUE(FindTextInFile(dir / "pipe", "x", 1, false).Why.Failed());
    EXPECT_TRUE(CountSplitPieces(100000, dir / "pipe").Why.Failed());
    EXPECT_TRUE(CleanSlack(dir / "pipe").Failed());
}
