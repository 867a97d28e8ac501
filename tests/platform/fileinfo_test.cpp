/*
 * Checks path lookups that ignore letter case, and the details reported for the file found,
 * against real files in a temporary folder. A test creates the files first, then asks with a path
 * spelled in another case and expects the spelling on disk back. The last test covers the
 * difference between a file that vanishes after it was read and one that was not there to begin
 * with.
 */
#include "fileinfo.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(FileInfo, TrueCaseFolder) {
    TempDir dir;
    ::mkdir((dir / "Docs").c_str(), 0755);
    ::mkdir((dir / "Docs/Sub Folder").c_str(), 0755);
    WriteFile(dir / "Docs/file.txt", "x");
    const QString base = Q(dir.Path());
    struct Case {
        QString Path, Expected;
    };
    // A match loses its closing slash, so DOCS/sub folder/ becomes Docs/Sub Folder, while the root
    // keeps its own. A file or a missing folder gives an empty text.
    for (const Case& c : {Case{base + "/DOCS/sub folder/", base + "/Docs/Sub Folder"},
                          Case{base + "/docs", base + "/Docs"}, Case{base + "/Docs/Sub Folder", base + "/Docs/Sub Folder"},
                          Case{base + "/Docs/file.txt", ""}, Case{base + "/Missing/", ""}, Case{"/", "/"}}) {
        EXPECT_EQ(TrueCaseFolder(c.Path), c.Expected) << c.Path.toStdString();
    }
}

TEST(FileInfo, TypeNames) {
    EXPECT_EQ(FileTypeName("/x/data.xyz"), "XYZ File");
    EXPECT_EQ(FileTypeName("/x/datafile"), "File");
    // The wording for a known type is left open; it only has to differ from the fallback built
    // from the extension.
    EXPECT_NE(FileTypeName("/x/notes.txt"), "TXT File");
    EXPECT_FALSE(FileTypeName("/x/notes.txt").isEmpty());
}

TEST(FileInfo, DescribesAFileGivenInAnotherCase) {
    TempDir dir;
    ::mkdir((dir / "Movies").c_str(), 0755);
    WriteFile(dir / "Movies/Holiday.MKV", std::string(5000, 'm'));
    // UTIME_OMIT leaves the access time alone. The second entry sets a fixed modification time, so
    // that ModifyTime can be compared exactly below.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "Movies/Holiday.MKV").c_str(), times, 0), 0);

    CFileInfo info(Q(dir / "MOVIES/HOLIDAY.MKV"));
    ASSERT_TRUE(info.FileExists());
    EXPECT_EQ(info.FileName(), "Holiday.MKV");
    EXPECT_EQ(info.FilePath(), Q(dir / "Movies/"));
    EXPECT_EQ(info.FullPathName(), Q(dir / "Movies/Holiday.MKV"));
    EXPECT_EQ(info.FileExtension(), "MKV");
    EXPECT_EQ(info.ShortName(), info.FileName());
    EXPECT_EQ(info.FileSize(), 5000);
    EXPECT_EQ(info.FileSizeHigh(), 0u);
    // Space on disk depends on the file system, so only a lower bound is checked.
    EXPECT_GE(info.CompressedFileSize(), 4096);
    EXPECT_EQ(info.ModifyTime().toSecsSinceEpoch(), 1600000000);
    EXPECT_TRUE(info.Attributes() & CFileInfo::attrArchive);
    EXPECT_FALSE(info.TypeName().isEmpty());
    // 5000 / 1024 is 4.883, shown with two decimals.
    EXPECT_EQ(CFileInfo::FormatFileSize(info.FileSize()), "4.88KB (5,000 bytes)");
}

TEST(FileInfo, MissingFileOnlyClearsTheExistsFlag) {
    TempDir dir;
    WriteFile(dir / "a.txt", "abc");
    CFileInfo info(Q(dir / "a.txt"));
    ASSERT_TRUE(info.FileExists());
    ASSERT_EQ(::unlink((dir / "a.txt").c_str()), 0);
    info.Refresh();
    EXPECT_FALSE(info.FileExists());
    EXPECT_EQ(info.FileName(), "a.txt");
    EXPECT_EQ(info.FileSize(), 3);
    // With no earlier reading to keep, the name stays empty.
    CFileInfo none(Q(dir / "none"));
    EXPECT_FALSE(none.FileExists());
    EXPECT_EQ(none.FileName(), "");
}
