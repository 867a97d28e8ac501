#include "frm_splash.h"
#include "qt_print.h"
#include "startup.h"
#include "startup_sequence.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>

#include <filesystem>

using namespace shell;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Runs start-up for a main window started in `folder` with its own settings file.
struct Started {
    explicit Started(const QString& folder, const QString& ini) {
        QDir::setCurrent(folder);
        context.Settings = std::make_unique<platform::SettingsStore>(ini);
        sequence = new StartupSequence(window, context, {});
        sequence->Load();
    }
    ~Started() { QDir::setCurrent(QDir::tempPath()); }
    bool WaitFor(const char* signal, int ms) {
        QSignalSpy spy(sequence, signal);
        return spy.wait(ms);
    }
    QWidget window;
    AppContext context;
    StartupSequence* sequence;
};

}  // namespace

TEST(Startup, FirstStartStoresEveryKeyWithItsDefault) {
    TempDir dir;
    ::mkdir((dir / "start").c_str(), 0755);
    const QString ini = Q(dir / "VTRLCFG.ini");
    Started app(Q(dir / "start"), ini);
    const QString sf = Q(dir / "start");
    EXPECT_EQ(app.context.StartupFolder, sf);
    EXPECT_EQ(app.context.LastBrowseFolder, sf);
    for (const QString& name : WorkFolderNames()) EXPECT_TRUE(QDir(sf + "/" + name).exists()) << name.toStdString();

    QSettings written(ini, QSettings::IniFormat);
    written.beginGroup("Settings");
    const auto table = SettingsTable(sf);
    EXPECT_EQ(written.childKeys().size(), static_cast<qsizetype>(table.size()));
    for (const SettingDefault& entry : table)
        EXPECT_EQ(written.value(entry.Key).toString(), entry.Default) << entry.Key;
    EXPECT_EQ(written.value("Size").toString(), "1457664");
    EXPECT_EQ(written.value("Path").toString(), sf + "/Zip/");
    EXPECT_FALSE(written.contains("Output4X"));
    EXPECT_FALSE(written.contains("frmVantrel"));
}

TEST(Startup, StoredValuesSurviveTheSettingsPass) {
    TempDir dir;
    const QString ini = Q(dir / "VTRLCFG.ini");
    WriteFile(ini.toStdString(), "[Settings]\nSize=2000000\nSame=0\n");
    Started app(Q(dir.Path()), ini);
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "Size", ""), "2000000");
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "Same", ""), "0");
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "FWarning", ""), "0");
}

TEST(Startup, AnotherStartFolderGetsItsOwnWorkFolders) {
    TempDir dir;
    for (const char* name : {"one", "two"}) {
        ::mkdir((dir / name).c_str(), 0755);
        Started app(Q(dir / name), Q(dir / "VTRLCFG.ini"));
    }
    for (const char* name : {"one", "two"})
        for (const QString& folder : WorkFolderNames())
            EXPECT_TRUE(QDir(Q(dir / name) + "/" + folder).exists()) << name << " " << folder.toStdString();
}

TEST(Startup, OwnTempIsEmptiedAtStartAndExitOthersNever) {
    TempDir dir;
    ::mkdir((dir / "own").c_str(), 0755);
    ::mkdir((dir / "home").c_str(), 0755);
    ::mkdir((dir / "home/Temp").c_str(), 0755);
    WriteFile(dir / "home/Temp/thesis.odt", "the user's own file");
    {
        Started app(Q(dir / "own"), Q(dir / "a.ini"));
        WriteFile(dir / "own/Temp/Vantrel.Tmp", "scratch");
        app.sequence->Unload({});
        EXPECT_FALSE(std::filesystem::exists(dir / "own/Temp/Vantrel.Tmp"));
    }
    WriteFile(dir / "own/Temp/left.over", "from a crash");
    {
        Started again(Q(dir / "own"), Q(dir / "a.ini"));
        EXPECT_FALSE(std::filesystem::exists(dir / "own/Temp/left.over"));
    }
    {
        Started home(Q(dir / "home"), Q(dir / "b.ini"));
        home.sequence->Unload({});
    }
    EXPECT_EQ(ReadFile(dir / "home/Temp/thesis.odt"), "the user's own file");
    // A Temp folder removed while the program runs is made again (as its own) at exit.
    Started gone(Q(dir / "own"), Q(dir / "a.ini"));
    std::filesystem::remove_all(dir / "own/Temp");
    gone.sequence->Unload({});
    EXPECT_TRUE(QDir(Q(dir / "own/Temp")).exists());
}

TEST(Startup, SamplesMoveIntoTheirWorkFolders) {
    TempDir dir;
    WriteFile(dir / "Test.zip", "sample zip");
    WriteFile(dir / "VTMerge.zip", "sample set");
    Started app(Q(dir.Path()), Q(dir / "a.ini"));
    EXPECT_EQ(ReadFile(dir / "Zip/Test.zip"), "sample zip");
    EXPECT_EQ(ReadFile(dir / "VTMerge/VTMerge.zip"), "sample set");
}

TEST(Startup, DeferredStepBuildsTheDriveTableAndTheSplashCloses) {
    TempDir dir;
    QElapsedTimer clock;
    clock.start();
    Started app(Q(dir.Path()), Q(dir / "a.ini"));
    auto splashes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == "frmSplash" && w->isVisible();
        return n;
    };
    EXPECT_EQ(splashes(), 1);
    ASSERT_TRUE(app.WaitFor(SIGNAL(DeferredStepDone()), 1000));
    auto root = std::find_if(app.context.DriveTable.begin(), app.context.DriveTable.end(),
                             [](const DriveEntry& e) { return e.Root == "/"; });
    ASSERT_NE(root, app.context.DriveTable.end());
    EXPECT_EQ(root->Kind, '3');
    ASSERT_TRUE(app.WaitFor(SIGNAL(SplashClosed()), 5000));
    EXPECT_GE(clock.elapsed(), StartupSequence::kSplashMs);
    EXPECT_EQ(splashes(), 0);
}

TEST(Startup, BrokenSettingsFileStillStartsWithDefaults) {
    TempDir dir;
    const std::string ini = dir / "VTRLCFG.ini";
    WriteFile(ini, "\x01\x02 not an ini file at all \xff\n[[[\n[Settings]\nfrmVantrel=left,top,1,2\n");
    Started app(Q(dir.Path()), Q(ini));
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "Size", "1457664"), "1457664");
    EXPECT_TRUE(QDir(Q(dir / "Zip")).exists());
}

TEST(DriveTable, KindsFromAMountListAndTheLastDisketteDrive) {
    const std::string table =
        "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
        "2 1 0:30 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "3 1 0:31 / /srv/nfs rw - nfs4 server:/export rw\n"
        "4 1 8:17 / /media/user/STICK rw - vfat /dev/sdb1 rw\n"
        "5 1 2:0 / /mnt/floppy0 rw - vfat /dev/fd0 rw\n"
        "6 1 2:1 / /mnt/floppy1 rw - vfat /dev/fd1 rw\n"
        "7 1 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "8 1 0:5 / /proc rw - proc proc rw\n";
    TempDir sys;
    std::filesystem::create_directories(sys / "devices/pci0/usb2/2-1/block/sdb/sdb1");
    WriteFile(sys / "devices/pci0/usb2/2-1/block/sdb/sdb1/partition", "1");
    WriteFile(sys / "devices/pci0/usb2/2-1/block/sdb/removable", "1");
    std::filesystem::create_directories(sys / "dev/block");
    std::filesystem::create_directory_symlink(sys / "devices/pci0/usb2/2-1/block/sdb/sdb1", sys / "dev/block/8:17");

    std::vector<DriveEntry> drives;
    QString diskette;
    BuildDriveTable(stamina::ParseMountTable(table, sys.Path()), drives, diskette);
    std::vector<std::pair<QString, char>> got;
    for (const DriveEntry& d : drives) got.emplace_back(d.Root, d.Kind);
    EXPECT_EQ(got, (std::vector<std::pair<QString, char>>{{"/", '3'}, {"/run/user/1000/", '6'}, {"/srv/nfs/", '4'},
                                                          {"/media/user/STICK/", '2'}, {"/mnt/floppy0/", '1'},
                                                          {"/mnt/floppy1/", '1'}, {"/media/cdrom/", '5'}}));
    EXPECT_EQ(diskette, "/mnt/floppy1/");
}

TEST(DriveTable, AtMostThirtyTwoEntries) {
    std::vector<stamina::Volume> many(40);
    for (size_t i = 0; i < many.size(); ++i) many[i] = {"/m" + std::to_string(i) + "/", "", "ext4", '3'};
    std::vector<DriveEntry> drives;
    QString diskette;
    BuildDriveTable(many, drives, diskette);
    EXPECT_EQ(drives.size(), 32u);
    EXPECT_TRUE(diskette.isEmpty());
}

TEST(DriveTable, DisketteStatusText) {
    EXPECT_EQ(DisketteStatusText("/mnt/floppy/", 1440), "/MNT/FLOPPY/  (3.5\" 1.44Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 720), "/A/  (3.5\" 720Kb)");
    EXPECT_EQ(DisketteStatusText("/a/", 2880), "/A/  (3.5\" 2.88Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 20800), "/A/  (3.5\" 20.8Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 120000), "/A/  (3.5\" 120Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 1200), "");
}
