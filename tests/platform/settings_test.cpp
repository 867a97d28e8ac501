/*
 * Checks SettingsStore through plain section and key names, without the typed keys: values written
 * and synced must be found both in the raw file and by a second store, the default path must
 * follow the config folder, and damaged files must give the caller's fallback.
 */
#include "settings.h"
#include "test_files.h"

#include "qt_print.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace platform;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(Settings, ValuesRoundTripThroughTheIniFile) {
    TempDir dir;
    const QString path = QString::fromStdString(dir / "VTRLCFG/VTRLCFG.ini");
    {
        SettingsStore store(path);
        store.WriteSetting("Settings", "Size", "1457664");
        // The tabs separate fields inside one value and must survive the trip through the file.
        store.WriteSetting("History", "File1", "H0802234847S.TXT\tmovie.mkv\tnotes");
        store.WriteSetting("Settings", "Path", "/home/user/Zip/");
        // Flushes the values to disk before the file is read directly below.
        store.Sync();
    }
    const std::string ini = ReadFile(path.toStdString());
    EXPECT_NE(ini.find("[Settings]"), std::string::npos);
    EXPECT_NE(ini.find("[History]"), std::string::npos);
    EXPECT_NE(ini.find("Size=1457664"), std::string::npos);
    SettingsStore again(path);
    EXPECT_EQ(again.ReadSetting("Settings", "Size", "0"), "1457664");
    EXPECT_EQ(again.ReadSetting("History", "File1", ""), "H0802234847S.TXT\tmovie.mkv\tnotes");
    EXPECT_EQ(again.ReadSetting("Settings", "Path", ""), "/home/user/Zip/");
    // The last argument comes back only because this key was not written; the reads above ignore
    // theirs.
    EXPECT_EQ(again.ReadSetting("Settings", "Never", "fallback"), "fallback");
}

TEST(Settings, DefaultPathFollowsTheConfigFolder) {
    EXPECT_EQ(SettingsStore::DefaultPath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/VTRLCFG/VTRLCFG.ini");
    // Qt takes its generic config location from XDG_CONFIG_HOME when that is set, so a run can
    // keep its settings in a private folder.
    EXPECT_TRUE(SettingsStore::DefaultPath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

TEST(Settings, BrokenFilesGiveDefaults) {
    TempDir dir;
    for (const std::string& content : {std::string("\x01\xff\xfe garbage [[[ = ]]]\n\0\0", 24),
                                       std::string("[Settings]\nSize=@Variant(\\0\\0\\0\\x7f\\0\\0)\n"),
                                       std::string("[Settings]\nSize=a, b, c\n")}) {
        const std::string file = dir / "bad.ini";
        // Each round overwrites the same file, after the previous round's store has been
        // destroyed.
        WriteFile(file, content);
        SettingsStore store(QString::fromStdString(file));
        EXPECT_EQ(store.ReadSetting("Settings", "Size", "1457664"), "1457664") << content;
        store.WriteSetting("Settings", "Same", "1");   // dropped or stored, never a crash
        store.Sync();
    }
}
