/*
 * Walks small temporary trees and checks which entries are kept, how often the callbacks report
 * and how a walk ends. DxDirTree gathers what lies below a folder, DxSearchVolume what matches the
 * pattern at the end of its path; both hand back a walk that may still be running. ExitCode gives
 * the number of entries once the walk is over, so the tests call it before they read the table or
 * the counters. Callbacks may run outside the test's own thread, which is why most of what they
 * touch is atomic or locked.
 */
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace stamina;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// root/a.txt, root/b.bin, root/sub/c.txt, root/sub/deeper/d.TXT, root/.hidden,
// root/sub/link -> an outside folder holding e.txt.
void MakeTree(const TempDir& dir) {
    // mkdir makes one level at a time, so parents stand before their children.
    for (const char* folder : {"root", "root/sub", "root/sub/deeper", "outside"})
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0755), 0);
    // Each file holds its own relative path as text, so its size is known from its name:
    // root/b.bin has 10 bytes.
    for (const char* file : {"root/a.txt", "root/b.bin", "root/sub/c.txt", "root/sub/deeper/d.TXT",
                             "root/.hidden", "outside/e.txt"})
        WriteFile(dir / file, file);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "root/sub/link").c_str()), 0);
}

// The set makes comparisons independent of the order in which entries were found. Count is kept
// beside it because a set would hide an entry stored twice.
struct Collected {
    std::set<std::string> Paths;
    int Count = 0;
};

Collected Collect(DirWalk& walk) {
    Collected c;
    // Has to come first: the table is complete only after ExitCode has returned.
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
    // Eight entries with a notice every three give notices at 3 and 6; the last two entries bring
    // none.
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
    // With mode 0 the folder still shows up in root but cannot be read. The mode is restored at
    // the end so that its contents can be deleted again.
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
    // The last part of the path is the pattern and applies at every level, ignoring case, so
    // deeper/d.TXT is found too.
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
    // The tree has five files for "*.*", so the walk must stop at exactly the limit of 2.
    EXPECT_EQ(capped->ExitCode(), 2);
}

TEST(Walk, MissingRootEndsWithNothing) {
    TempDir dir;
    int ended = 0;
    WalkOptions options;
    // Adds 1 only for the end code -1, so the check below proves that even a failed walk reports
    // its end exactly once.
    options.Notify = [&](int code) { ended += code == -1; };
    auto walk = DxDirTree(dir / "none", options);
    EXPECT_EQ(walk->ExitCode(), 0);
    EXPECT_EQ(ended, 1);
    // The table is empty, so index 0 is already out of range and gives an empty path.
    EXPECT_EQ(DxPathFromTree(*walk, 0), "");
}

TEST(Walk, DestroyingARunningWalkStopsIt) {
    // The whole machine: the destructor must cancel rather than wait for the end.
    auto start = std::chrono::steady_clock::now();
    {
        auto walk = DxDirTree("/", {});
        // Gives the walk time to get going, so that leaving the block destroys it in mid-run.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The filter sees every entry by name and type (and size where asked) before the
// entry is kept; refused folders are still walked, and links are not folders.
TEST(Walk, KeepFilterChoosesTheEntriesKept) {
    TempDir dir;
    MakeTree(dir);
    // Names and types must be right in both rounds; the size seen by the filter is checked only
    // when it was asked for.
    for (bool readsSize : {false, true}) {
        // Keep may be called from several threads at once, and a std::map cannot take concurrent
        // writes.
        std::mutex lock;
        std::map<std::string, WalkItem> seen;
        std::atomic<int> progress{0};
        WalkOptions options;
        options.NotifyEvery = 1;
        options.Notify = [&](int code) { progress += code == 1; };
        options.KeepReadsSize = readsSize;
        options.Keep = [&](const WalkItem& item) {
            std::lock_guard<std::mutex> hold(lock);
            seen[std::string(item.Name)] = item;
            // The length test comes first because size() - 4 would wrap around for a shorter name
            // and make substr throw. The comparison is case-sensitive, so d.TXT is refused.
            return !item.Folder && item.Name.size() > 4 && item.Name.substr(item.Name.size() - 4) == ".txt";
        };
        auto walk = DxDirTree(dir / "root", options);
        Collected c = Collect(*walk);
        const std::string r = dir / "root/";
        // sub itself is refused, yet sub/c.txt below it is kept.
        EXPECT_EQ(c.Paths, (std::set<std::string>{r + "a.txt", r + "sub/c.txt"})) << readsSize;
        EXPECT_EQ(progress.load(), 8) << "every entry looked at counts, kept or not";
        // Must precede the look-ups below: operator[] would quietly add a default item for a name
        // never seen.
        ASSERT_EQ(seen.size(), 8u);
        EXPECT_TRUE(seen["sub"].Folder);
        EXPECT_TRUE(seen["deeper"].Folder);
        EXPECT_FALSE(seen["link"].Folder) << "a link to a folder is no folder";
        EXPECT_FALSE(seen["b.bin"].Folder);
        if (readsSize) {
            EXPECT_EQ(seen["b.bin"].Size, static_cast<int64_t>(std::string("root/b.bin").size()));
        }
        for (const FileEntry& e : walk->Table()) {
            EXPECT_TRUE(e.Attributes & kAttrFile) << e.Name;
            // The sizes are 10 and 14 bytes, and they must be filled in even in the round where
            // the filter did not ask for them.
            EXPECT_EQ(e.Size, static_cast<int64_t>(std::string(e.Name == "a.txt" ? "root/a.txt" : "root/sub/c.txt").size()));
            EXPECT_GT(e.Modified, 0) << "a kept entry has its whole record";
        }
    }
}
