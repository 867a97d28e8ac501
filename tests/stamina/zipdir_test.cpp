/*
 * Checks how the directory of a ZIP archive is read into a caller's table, on archives that the
 * system's zip program makes in a temporary folder. MakeArchive builds one small tree, and the
 * tests read it whole, with too small a table, cut, spoiled, behind other bytes and emptied; one
 * more archive is streamed through a pipe. A read gives the member count in Value or the reason in
 * Why, while the entries land in the vector passed in. The zip and sh programs must be installed.
 */
#include "stamina.h"
#include "failure_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cmath>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// An archive made by the real zip: a.txt, README, docs/ and docs/b.bin; with
// `zip64` in its 64-bit form.
std::string MakeArchive(const TempDir& dir, bool zip64 = false) {
    ::mkdir((dir / "src").c_str(), 0755);
    ::mkdir((dir / "src/docs").c_str(), 0755);
    // The listing test checks these sizes, 1000 and 5000, so change them in both places.
    WriteFile(dir / "src/a.txt", std::string(1000, 'a'));
    WriteFile(dir / "src/README", "read me");
    WriteFile(dir / "src/docs/b.bin", testing_support::RandomBytes(5000, 1));
    // UTIME_OMIT leaves the access time alone; only the modification time is fixed, so that the
    // listing test has a known stamp to compare with.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, (dir / "src/a.txt").c_str(), times, 0);
    // Zip runs inside src, so the stored names are relative. The order of the arguments becomes
    // the order of the members, which the listing test relies on when it indexes them 0 to 3.
    std::vector<std::string> zip = {"zip", "-q", "-r", dir / "test.zip", "a.txt", "README", "docs"};
    // Position 1 is just behind the program name, so the option stands before the archive and the
    // file names.
    if (zip64) zip.insert(zip.begin() + 1, "-fz");
    EXPECT_EQ(RunProgram(zip, dir / "src"), 0);
    return dir / "test.zip";
}

}  // namespace

class ZipDirForms : public ::testing::TestWithParam<bool> {};

TEST_P(ZipDirForms, ListsTheMembersOfARealArchive) {
    TempDir dir;
    const std::string archive = MakeArchive(dir, GetParam());
    std::vector<FileEntry> members;
    // An assertion and not an expectation, because members[0] to members[3] are read below and a
    // short table would be overrun.
    ASSERT_EQ(DxReadZipDir(archive, members, 10000).Value, 4);
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& m : members) names.emplace_back(m.Name, m.Second);
    // Name is the last part of the path without a slash; Second is the full name as stored, so the
    // folder keeps its closing slash there.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{
                         {"a.txt", "a.txt"}, {"README", "README"}, {"docs", "docs/"}, {"b.bin", "docs/b.bin"}}));
    EXPECT_EQ(members[0].Size, 1000);
    EXPECT_EQ(members[3].Size, 5000);
    EXPECT_TRUE(members[2].Attributes & kAttrFolder);
    EXPECT_TRUE(members[0].Attributes & kAttrFile);
    // The stored stamp is local time with two-second steps.
    EXPECT_NEAR(members[0].Modified, ToOleDate(1600000000, 0), 2.0 / 86400);
    EXPECT_TRUE(IsZipArchive(archive));
}

INSTANTIATE_TEST_SUITE_P(ZipDir, ZipDirForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Zip64" : "Plain"; });

TEST(ZipDir, FullTableIsReported) {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    std::vector<FileEntry> members;
    // Four members meet a limit of two: the read reports a failure, yet the two entries that fit
    // must stay in the table.
    EXPECT_EQ(DxReadZipDir(archive, members, 2).Why.Code, 65284);
    EXPECT_EQ(members.size(), 2u) << "the table is filled up to its size";
}

TEST(ZipDir, DamagedOrForeignFilesAreRefused) {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    const std::string bytes = ReadFile(archive);
    std::vector<FileEntry> members;
    // The end record of an archive without a comment takes 22 bytes, so cutting 30 removes it
    // whole and also the last 8 bytes of the central entry before it.
    WriteFile(dir / "cut.zip", bytes.substr(0, bytes.size() - 30));
    WriteFile(dir / "text.zip", "just text, no archive");
    std::string spoiled = bytes;
    // The end record stays intact here, so the damage shows only when the central entries
    // themselves are read.
    spoiled[bytes.rfind("PK\x01\x02")] = 'X';   // the last central entry's signature
    WriteFile(dir / "spoiled.zip", spoiled);
    // No file missing.zip is written, which adds the case of a file that cannot be opened.
    for (const char* name : {"cut.zip", "text.zip", "spoiled.zip", "missing.zip"}) {
        const Result<int> read = DxReadZipDir(dir / name, members, 100);
        EXPECT_TRUE(read.Failed()) << name;
        // With room for 100 entries a full table would be the wrong reason; damage must be told
        // apart from a limit.
        EXPECT_NE(read.Why, kTableFull) << name;
    }
    EXPECT_FALSE(IsZipArchive(dir / "text.zip"));
    EXPECT_FALSE(IsZipArchive(dir / "cut.zip"));
    EXPECT_FALSE(IsZipArchive(dir.Path()));
}

TEST(ZipDir, ArchiveWithAPrefixAndEmptyArchive) {
    TempDir dir;
    const std::string archive = MakeArchive(dir);
    // A self-extracting archive: a program in front, offsets not adjusted.
    WriteFile(dir / "setup.exe", std::string(3000, 'M') + ReadFile(archive));
    std::vector<FileEntry> members;
    EXPECT_TRUE(IsZipArchive(dir / "setup.exe"));
    // The stored offsets are now 3000 too small, and all four members must be found regardless.
    EXPECT_EQ(DxReadZipDir(dir / "setup.exe", members, 100).Value, 4);

    // With every member deleted only the 22-byte end record remains, the smallest valid archive.
    ASSERT_EQ(RunProgram({"zip", "-q", "-d", archive, "a.txt", "README", "docs/", "docs/b.bin"}), 0);
    EXPECT_EQ(ReadFile(archive).size(), 22u);
    EXPECT_TRUE(IsZipArchive(archive));
    EXPECT_EQ(DxReadZipDir(archive, members, 100).Value, 0);
}

TEST(ZipDir, StreamedArchivesAreReadThroughTheir64BitRecords) {
    TempDir dir;
    // Zip reading a pipe cannot know the size beforehand: it writes the 64-bit end
    // records while the classic fields still hold ordinary figures.
    ASSERT_EQ(RunProgram({"sh", "-c", "printf 'streamed data' | zip -q - - > streamed.zip"}, dir.Path()), 0);
    // Makes sure the installed zip really wrote the 64-bit records; without them the reads below
    // would pass without testing that path.
    ASSERT_NE(ReadFile(dir / "streamed.zip").find("PK\x06\x07"), std::string::npos) << "a zip64 locator";
    WriteFile(dir / "setup.exe", std::string(3000, 'M') + ReadFile(dir / "streamed.zip"));
    for (const char* name : {"streamed.zip", "setup.exe"}) {
        EXPECT_TRUE(IsZipArchive(dir / name)) << name;
        std::vector<FileEntry> members;
        ASSERT_EQ(DxReadZipDir(dir / name, members, 10).Value, 1) << name << ": ";
        EXPECT_EQ(members[0].Second, "-");
        // The text "streamed data" has 8 + 1 + 4 = 13 bytes.
        EXPECT_EQ(members[0].Size, 13);
    }
    // A locator whose record is gone is a damaged archive, not a classic one.
    std::string broken = ReadFile(dir / "streamed.zip");
    // Offset 2 is the first byte after "PK", so the record loses its signature while the locator
    // still points at its place.
    broken[broken.find("PK\x06\x06") + 2] = 'X';
    WriteFile(dir / "broken.zip", broken);
    std::vector<FileEntry> members;
    EXPECT_TRUE(DxReadZipDir(dir / "broken.zip", members, 10).Why.Failed());
}
