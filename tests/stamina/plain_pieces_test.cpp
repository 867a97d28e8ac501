#include "plain_pieces.h"
#include "failure_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::FolderNames;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::string Commas(int64_t value) { return GroupDigits(value, ","); }

}  // namespace

TEST(PlainPieces, GroupDigitsInThrees) {
    for (const auto& [value, text] : std::vector<std::pair<int64_t, std::string>>{
             {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"},
             {INT64_MAX, "9,223,372,036,854,775,807"}, {INT64_MIN, "-9,223,372,036,854,775,808"}})
        EXPECT_EQ(Commas(value), text);
    EXPECT_EQ(GroupDigits(1234567, "\xE2\x80\xAF"), "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567") << "a separator of several bytes";
}

// The batch file shows the length as the caller groups it, and every name as the
// command interpreter reads it back: no line end, "%" doubled, no quote inside quotes,
// "&" escaped where it stands unquoted.
TEST(PlainPieces, BatchLinesCarryNamesSafely) {
    const std::vector<std::string> plain = QuickBatchLines("a b.txt", "12.345", 2);
    EXPECT_EQ(plain[5], ": Output file name: a b.txt   Size: 12.345 bytes");
    EXPECT_EQ(std::vector<std::string>(plain.begin() + 13, plain.end()),
              (std::vector<std::string>{"copy /b \"a b.001\" \"a b.txt\"", "copy /b \"a b.txt\"+\"a b.002\"",
                                        "echo File a b.txt successfully merged."}));
    const std::vector<std::string> odd = QuickBatchLines("100% \"R&D\"\n.doc", "1", 1);
    ASSERT_EQ(odd.size(), 15u);
    EXPECT_EQ(odd[5], ": Output file name: 100% \"R&D\"_.doc   Size: 1 bytes");
    EXPECT_EQ(odd[13], "copy /b \"100%% _R&D__.001\" \"100%% _R&D__.doc\"");
    EXPECT_EQ(odd[14], "echo File 100%% _R^&D__.doc successfully merged.");
}

TEST(PlainPieces, TheScriptKeepsANameOnItsCommentLineAndDashesFromCat) {
    const std::string script = QuickShellScript("-x\nrm -rf y\n.bin", 5, 2);
    EXPECT_NE(script.find("\n# -x_rm -rf y_.bin (5 bytes) with cat.\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\ncat -- '-x\nrm -rf y\n.001' '-x\nrm -rf y\n.002' > '-x\nrm -rf y\n.bin' && echo"),
              std::string::npos) << script;
}

// Stopped during the second piece: the first is whole, the second has no name, and no
// batch file or script is written.
TEST(PlainPieces, StoppingLeavesOnlyWholePieces) {
    TempDir dir;
    const std::string data = testing_support::RandomBytes(300000, 42);
    WriteFile(dir / "f.bin", data);
    const QuickOutputs outputs = PlanQuickOutputs(dir / "f.bin", dir.Path() + "/", 100000);
    ASSERT_EQ(outputs.Pieces.size(), 3u);
    int count = 0;
    std::vector<int64_t> heard;
    EXPECT_EQ(QuickSplitFile(dir / "f.bin", outputs, 100000, Commas, count,
                             [&](int64_t done, int64_t total) {
                                 EXPECT_EQ(total, 300000);
                                 heard.push_back(done);
                                 return done > 150000 ? 1 : 0;
                             }).Code, kOperationAborted);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    const std::vector<std::string> left = FolderNames(dir.Path());
    EXPECT_EQ(left, (std::vector<std::string>{"f.001", "f.bin"}));
    EXPECT_TRUE(ReadFile(dir / "f.001") == data.substr(0, 100000));

    // A failure names the file: here the folder the pieces were planned in is gone.
    const QuickOutputs elsewhere = PlanQuickOutputs(dir / "f.bin", dir / "gone/", 100000);
    EXPECT_EQ(QuickSplitFile(dir / "f.bin", elsewhere, 100000, Commas, count, {}).File, dir / "gone/f.001");
    EXPECT_EQ(count, 0);
}

// The checksum file follows the batch file's rule: QuickSplit's own of the same file is
// replaced, anything else keeps its name and the new one takes a free name beside it.
TEST(PlainPieces, TheChecksumFileReplacesOnlyItsOwn) {
    TempDir dir;
    const std::string folder = dir.Path() + "/";
    WriteFile(dir / "f.bin", testing_support::RandomBytes(3000, 9));
    WriteFile(dir / "f.iso", "another file of the same base");
    int count = 0;
    QuickOutputs outputs = PlanQuickOutputs(dir / "f.bin", folder, 1000);
    EXPECT_EQ(outputs.Crc, folder + "f.crc");
    ASSERT_EQ(QuickSplitFile(dir / "f.bin", outputs, 1000, Commas, count, {}), stamina::Failure{});
    const std::string first = ReadFile(dir / "f.crc");
    EXPECT_EQ(first.substr(0, 33), "filename=f.bin\r\nsize=3000\r\ncrc32=");

    outputs = PlanQuickOutputs(dir / "f.bin", folder, 1500);
    EXPECT_EQ(outputs.Crc, folder + "f.crc") << "its own is replaced";
    EXPECT_TRUE(outputs.Notes.empty());
    outputs = PlanQuickOutputs(dir / "f.iso", folder, 1000);
    EXPECT_EQ(outputs.Crc, folder + "f_2.crc") << "another file's is kept";
    const std::string note = "f.crc is kept: the checksum file is named f_2.crc";
    EXPECT_NE(std::find(outputs.Notes.begin(), outputs.Notes.end(), note), outputs.Notes.end());

    WriteFile(dir / "f.crc", "filename=f.bin.old\r\n");
    outputs = PlanQuickOutputs(dir / "f.bin", folder, 1000);
    EXPECT_EQ(outputs.Crc, folder + "f_2.crc") << "one it did not write is kept";
    ASSERT_EQ(QuickSplitFile(dir / "f.bin", outputs, 1000, Commas, count, {}), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "f.crc"), "filename=f.bin.old\r\n");
    EXPECT_EQ(ReadFile(dir / "f_2.crc"), first);
}

