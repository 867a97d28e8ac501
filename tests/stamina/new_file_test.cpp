/*
 * Drives WriteNewFile with writer callbacks that append bytes and return true to complete the file
 * or false to give it up. InTwoHalves builds a writer that reads the final name between its two
 * appends, so a test can see what stands there during the write. Afterwards the tests compare the
 * name's content and the whole folder listing, which would show a temporary file left behind. The
 * failure cases expect the old content, or an empty folder where the target's folder is missing.
 */
#include "small_disk.h"
#include "failure_print.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace stamina;
using testing_support::ReadFile;
using testing_support::FolderNames;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

mode_t CurrentUmask() {
    // The mask can only be read by setting it, so it is zero until the next call puts it back. It
    // belongs to the whole process, and a file created in between would get unmasked permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Appends `text` in two halves, looking at the final name in between.
std::function<bool(const AppendBytes&)> InTwoHalves(const std::string& text, const std::string& path,
                                                    std::string& seenBetween) {
    // The text and path are copied because callers pass temporaries; seenBetween is held by
    // reference and has to outlive the write.
    return [&text, path, &seenBetween](const AppendBytes& append) {
        const size_t half = text.size() / 2;
        if (!append(text.data(), half)) return false;
        seenBetween = ReadFile(path);
        return append(text.data() + half, text.size() - half);
    };
}

}  // namespace

TEST(NewFile, TakesItsNameOnlyWhenCompleteWithTheMode) {
    TempDir dir;
    WriteFile(dir / "out.sh", "the old script");
    const std::string text = testing_support::RandomBytes(300000, 21);
    std::string between;
    ASSERT_EQ(WriteNewFile(dir / "out.sh", 0777, InTwoHalves(text, dir / "out.sh", between)), stamina::Failure{});
    EXPECT_EQ(between, "the old script") << "nothing half-written under the final name";
    EXPECT_TRUE(ReadFile(dir / "out.sh") == text);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.sh").c_str(), &st), 0);
    // With a umask of 022 the expected mode is 0755.
    EXPECT_EQ(st.st_mode & 07777, 0777u & ~CurrentUmask());
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.sh"});
}

// Given up half-way by the writer, or a disk that fills up: the name keeps what it
// held and nothing else is left.
TEST(NewFile, AFileThatIsNotCompletedLeavesTheNameAsItWas) {
    TempDir dir;
    testing_support::SmallDisk disk(256 * 1024);
    struct Case {
        std::string Folder;
        size_t Size;
        bool GiveUp;
        int Code;
    };
    std::vector<Case> cases = {{dir.Path(), 1000, true, kOperationAborted}};
    // A text of 1 MiB cannot fit on the 256 KiB disk, so the append itself fails here; the first
    // case appends its 1000 bytes and then returns false.
    if (disk.Mounted()) cases.push_back({disk.Path(), 1 << 20, false, kDiskFull});
    for (const Case& c : cases) {
        const std::string path = c.Folder + "/piece.001";
        WriteFile(path, "the complete old piece");
        const std::string text = testing_support::RandomBytes(c.Size, 22);
        const Failure result = WriteNewFile(path, 0666, [&](const AppendBytes& append) {
            return append(text.data(), text.size()) && !c.GiveUp;
        });
        EXPECT_EQ(result.Code, c.Code) << c.Folder;
        EXPECT_EQ(ReadFile(path), "the complete old piece") << c.Folder;
        EXPECT_EQ(FolderNames(c.Folder), std::vector<std::string>{"piece.001"}) << c.Folder;
    }
}

TEST(NewFile, ALinkPlantedAtTheNameIsReplacedNotFollowed) {
    TempDir dir;
    WriteFile(dir / "victim", "precious");
    ASSERT_EQ(::symlink((dir / "victim").c_str(), (dir / "out.bat").c_str()), 0);
    std::string between;
    ASSERT_EQ(WriteNewFile(dir / "out.bat", 0666, InTwoHalves("new text", dir / "out.bat", between)), stamina::Failure{});
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    struct stat st {};
    // lstat looks at the name itself; stat would follow a link left in place and report the victim
    // as a regular file.
    ASSERT_EQ(::lstat((dir / "out.bat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(dir / "out.bat"), "new text");
}

TEST(NewFile, OddNamesAreWrittenAsGiven) {
    TempDir dir;
    // Already at the usual limit of 255 bytes, so a temporary name made by adding to it would not
    // fit.
    const std::string longest = std::string(251, 'n') + ".001";
    ASSERT_EQ(longest.size(), 255u);
    for (const std::string& name : {std::string("-rf"), std::string("a *?[b].001"), std::string("it's \"q\""),
                                    std::string("new\nline"), std::string("\xff\xfe bytes"), longest}) {
        std::string between;
        ASSERT_EQ(WriteNewFile(dir / name, 0666, InTwoHalves("content of " + name, dir / name, between)), stamina::Failure{})
            << name << ": ";
        EXPECT_EQ(ReadFile(dir / name), "content of " + name);
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{name});
        ::unlink((dir / name).c_str());
    }
}

TEST(NewFile, AMissingFolderIsReportedAndNothingIsCreated) {
    TempDir dir;
    std::string between;
    EXPECT_EQ(WriteNewFile(dir / "none/out", 0666, InTwoHalves("text", dir / "none/out", between)).Code, kFolderNotFound);
    EXPECT_TRUE(FolderNames(dir.Path()).empty());
}
