/*
 * Checks the lists of recently used texts: ten slots, newest on top, no text twice when case is
 * ignored. A list with a store writes its slots as numbered settings under its prefix, and one
 * without keeps them in memory, as the password list must. Menus show the entries and hand a pick
 * to a callback, which by itself does not reorder the list. The later tests cover the whole set of
 * lists at startup and the link from a list to the setting its picks fill.
 */
#include "qt_print.h"
#include "recent_list.h"
#include "test_files.h"

#include <gtest/gtest.h>

using namespace shell;

namespace {

class RecentListTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    platform::SettingsStore store{QString::fromStdString(dir / "VTRLCFG.ini")};

    // Adds from 10 down to 1 because each new text goes on top: folder1 ends up in Entries()[0]
    // and folder10 in Entries()[9], the last slot.
    RecentList Filled(const QString& prefix) {
        RecentList list(prefix, &store);
        for (int i = 10; i >= 1; --i) AddTheEntry(QString("/data/folder%1/").arg(i), list);
        return list;
    }
};

}  // namespace

TEST_F(RecentListTest, SameTextInOtherCaseMovesToTheTop) {
    RecentList list = Filled("File");
    ASSERT_EQ(list.Entries()[3], "/data/folder4/");
    AddTheEntry("/DATA/Folder4/", list);
    // The new spelling wins. folder4 leaves index 3, so the entries at 0 to 2 move down by one and
    // those from index 4 on stay where they were.
    EXPECT_EQ(list.Entries()[0], "/DATA/Folder4/");
    EXPECT_EQ(list.Entries().filter("folder4", Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(list.Entries()[1], "/data/folder1/");
    EXPECT_EQ(list.Entries()[4], "/data/folder5/");
    EXPECT_EQ(list.Entries()[9], "/data/folder10/");
}

TEST_F(RecentListTest, EleventhTextDropsSlotTen) {
    RecentList list = Filled("FileM");
    AddTheEntry("/new/", list);
    EXPECT_EQ(list.Entries()[0], "/new/");
    EXPECT_FALSE(list.Entries().contains("/data/folder10/"));
    // The ten entries move down by one, which pushes folder10 out and leaves folder9 last.
    EXPECT_EQ(list.Entries()[9], "/data/folder9/");
}

TEST_F(RecentListTest, TextInSlotTenStaysOnceOnTop) {
    RecentList list = Filled("FileK");
    AddTheEntry("/data/folder10/", list);
    EXPECT_EQ(list.Entries()[0], "/data/folder10/");
    EXPECT_EQ(list.Entries().count("/data/folder10/"), 1);
    // The text is taken out of the last slot before the others move down, so nothing else is lost.
    EXPECT_EQ(list.Entries()[9], "/data/folder9/");
}

TEST_F(RecentListTest, EmptyTextChangesNothingAndAllSlotsAreStored) {
    RecentList list("FileU", &store);
    AddTheEntry("*.txt", list);
    AddTheEntry("", list);
    EXPECT_EQ(list.Entries()[0], "*.txt");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(store.ReadSetting("Settings", QString("FileU%1").arg(i), "missing"), i == 1 ? "*.txt" : "");
    RecentList again("FileU", &store);
    LoadTheEntry(again);
    EXPECT_EQ(again.Entries(), list.Entries());
}

TEST_F(RecentListTest, PasswordsStayInMemory) {
    RecentList passwords("FileP", nullptr);
    AddTheEntry("secret", passwords);
    EXPECT_EQ(passwords.Entries()[0], "secret");
    // Sync brings the file up to date before it is searched; otherwise a password still waiting to
    // be written could be overlooked.
    store.Sync();
    EXPECT_EQ(testing_support::ReadFile(dir / "VTRLCFG.ini").find("secret"), std::string::npos);
    EXPECT_EQ(store.ReadSetting("Settings", "FileP1", "none"), "none");
}

TEST_F(RecentListTest, MenuShowsTheEntriesAndHandsOnAPick) {
    RecentList list("FileA", &store);
    AddTheEntry("/tmp/b & c/", list);
    AddTheEntry("/tmp/a/", list);
    QMenu menu;
    QString picked;
    FillRecentMenu(menu, list, [&](const QString& text) { picked = text; });
    ASSERT_EQ(menu.actions().size(), 2);
    // Qt reads a single "&" in a menu text as a shortcut mark, so it is doubled for display. The
    // callback must receive the entry itself, with one "&".
    EXPECT_EQ(menu.actions()[1]->text(), "/tmp/b && c/");
    menu.actions()[1]->trigger();
    EXPECT_EQ(picked, "/tmp/b & c/");
    EXPECT_EQ(list.Entries()[0], "/tmp/a/") << "a pick does not reorder";
}

TEST_F(RecentListTest, PatternListsHaveStarDotStarOnTopAfterEveryStart) {
    store.WriteSetting("Settings", "PatU", "*.txt");
    store.WriteSetting("Settings", "Rpat", "*.doc");
    store.WriteSetting("Settings", "ZipPath", "/home/user/Zip/");
    // The second round starts from what the first one stored, which is where a pattern added on
    // every start would pile up.
    for (int start = 0; start < 2; ++start) {
        shell::RecentLists lists(&store);
        lists.LoadAtStartup(store);
        for (const char* prefix : {"FileU", "FileZ", "FileH"}) EXPECT_EQ(lists[prefix].Entries()[0], "*.*") << prefix;
        // The saved pattern is added first and "*.*" after it, so "*.doc" comes second.
        EXPECT_EQ(lists["FileH"].Entries()[1], "*.doc");
        EXPECT_EQ(lists["FileH"].Entries().count("*.*"), 1) << "no duplicate after a restart";
        EXPECT_EQ(lists["FileA"].Entries()[0], "/home/user/Zip/");
        EXPECT_EQ(lists["FileP"].Entries()[0], "") << "passwords start empty";
    }
}

TEST_F(RecentListTest, PicksFillTheFieldAndItsSetting) {
    struct Case {
        const char* Prefix;
        const char* Setting;
    };
    // An empty setting means that the list has none and SettingOfList returns null. FileP is among
    // these, so a picked password has no key to go to.
    for (const Case& c : {Case{"File", ""}, Case{"FileM", ""}, Case{"FileP", ""}, Case{"FileK", "Size"},
                          Case{"FileU", "PatU"}, Case{"FileZ", "PatZ"}, Case{"FileA", "ZipPath"}, Case{"FileB", "ZipName"},
                          Case{"FileC", "Encrypt"}, Case{"FileD", "UnzipName"}, Case{"FileE", "UnzipPath"},
                          Case{"FileF", "Rzip"}, Case{"FileG", "Rpath"}, Case{"FileH", "Rpat"}}) {
        const platform::SettingKey* setting = SettingOfList(c.Prefix);
        EXPECT_EQ(QString(setting ? setting->Key : ""), c.Setting) << c.Prefix;
        if (setting) {
            EXPECT_STREQ(setting->Section, "Settings") << c.Prefix;
        }
    }
    QString field = "before";
    // A pick does two things: it hands the text to the field and, if the list has a setting,
    // writes it there.
    PickRecentEntry("FileK", "1457664", store, [&](const QString& text) { field = text; });
    EXPECT_EQ(field, "1457664");
    EXPECT_EQ(store.ReadSetting("Settings", "Size", ""), "1457664");
    // For an empty slot neither happens, so the field keeps its value.
    PickRecentEntry("FileK", "", store, [&](const QString& text) { field = text; });
    EXPECT_EQ(field, "1457664") << "an empty entry does nothing";
    PickRecentEntry("FileP", "secret", store, [&](const QString& text) { field = text; });
    EXPECT_EQ(field, "secret");
    store.Sync();
    EXPECT_EQ(testing_support::ReadFile(dir / "VTRLCFG.ini").find("secret"), std::string::npos);
}
