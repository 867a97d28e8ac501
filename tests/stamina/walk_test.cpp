#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using namespace stamina;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// root/a.txt, root/b.bin, root/sub/c.txt, root/sub/deeper/d.TXT, root/.hidden,
// root/sub/link -> an outside folder holding e.txt.
void MakeTree(const TempDir& dir) {
    for (const char* folder : {"root", "root/sub", "root/sub/deeper", "outside"})
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    for (const char* file : {"root/a.txt", "root/b.bin", "root/sub/c.txt", "root/sub/deeper/d.TXT",
                             "root/.hidden", "outside/e.txt"})
        WriteFile(dir / file, file);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "root/sub/link").c_str()), 0);
}

struct Collected {
    std::set<std::string> Paths;
    int Count = 0;
};

Collected Collect(DirWalk& walk) {
    Collected c;
    c.Count = walk.ExitCode();
    for (size_t i = 0; i < walk.Table().size(); ++i) c.Paths.insert(DxPathFromTree(walk, i));
    return c;
}

}  // namespace

TEST(Walk, TreeHoldsEveryEntryWithoutFollowingLinks) {
    TempDir dir;
    MakeTree(dir);
    std::atomic<int> progress{0}, done{0};
    WalkOptions options;
    options.NotifyEvery = 3;
    options.Notify = [&](int code) { (code == 1 ? progress : done)++; };
    auto walk = DxDirTree(dir / "root", options);
    ASSERT_TRUE(walk);
    Collected c = Collect(*walk);
    const std::string r = dir / "root/";
    EXPECT_EQ(c.Paths, (std::set<std::string>{r + "a.txt", r + "b.bin", r + ".hidden", r + "sub",
                                               r + "sub/c.txt", r + "sub/deeper", r + "sub/deeper/d.TXT",
                                               r + "sub/link"}));
    EXPECT_EQ(c.Count, 8);
    EXPECT_EQ(progress.load(), 2) << "one notice per 3 entries";
    EXPECT_EQ(done.load(), 1);
    EXPECT_TRUE(walk->Finished());
    const auto& table = walk->Table();
    auto link = std::find_if(table.begin(), table.end(), [](const FileEntry& e) { return e.Name == "link"; });
    ASSERT_NE(link, table.end());
    EXPECT_TRUE(link->Attributes & kAttrSystem) << "a link is not a folder to walk into";
    auto sub = std::find_if(table.begin(), table.end(), [](const FileEntry& e) { return e.Name == "sub"; });
    EXPECT_TRUE(sub->Attributes & kAttrFolder);
}

TEST(Walk, UnreadableFoldersAreSkipped) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    MakeTree(dir);
    ASSERT_EQ(::chmod((dir / "root/sub").c_str(), 0), 0);
    auto walk = DxDirTree(dir / "root", {});
    Collected c = Collect(*walk);
    EXPECT_EQ(c.Count, 4);   // a.txt, b.bin, .hidden and the folder sub itself
    ::chmod((dir / "root/sub").c_str(), 0755);
}

TEST(Walk, SearchVolumeFindsMatchingFiles) {
    TempDir dir;
    MakeTree(dir);
    std::atomic<bool> ended{false};
    WalkOptions options;
    options.Notify = [&](int code) {
        if (code == -1) ended = true;
    };
    auto all = DxSearchVolume(dir / "root/*.txt", options);
    Collected c = Collect(*all);
    EXPECT_TRUE(ended.load());
    const std::string r = dir / "root/";
    EXPECT_EQ(c.Paths, (std::set<std::string>{r + "a.txt", r + "sub/c.txt", r + "sub/deeper/d.TXT"}));

    options.Recurse = false;
    auto top = DxSearchVolume(dir / "root/*.txt", options);
    EXPECT_EQ(Collect(*top).Paths, (std::set<std::string>{r + "a.txt"}));

    WalkOptions limited;
    limited.MaxEntries = 2;
    auto capped = DxSearchVolume(dir / "root/*.*", limited);
    EXPECT_EQ(capped->ExitCode(), 2);
}

TEST(Walk, MissingRootEndsWithNothing) {
    TempDir dir;
    int ended = 0;
    WalkOptions options;
    options.Notify = [&](int code) { ended += code == -1; };
    auto walk = DxDirTree(dir / "none", options);
    EXPECT_EQ(walk->ExitCode(), 0);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(DxPathFromTree(*walk, 0), "");
}

TEST(Walk, DestroyingARunningWalkStopsIt) {
    // The whole machine: the destructor must cancel rather than wait for the end.
    auto start = std::chrono::steady_clock::now();
    {
        auto walk = DxDirTree("/", {});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}
