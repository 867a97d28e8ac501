/*
 * Exercises the shell's start-up on temporary folders: settings defaults, work folders, sample
 * files, splash and drive table. The Startup tests mostly go through Started, which switches the
 * current folder, gives the context a settings file of its own and calls Load; the deferred step
 * and the splash then need the event loop, reached by waiting for their signals. Results are read
 * back from the context, the settings file or the folders. The DriveTable tests need no window:
 * they pass mount data to BuildDriveTable and compare the order, kinds and Listed flags it gives.
 */
#include "fake_mounts.h"
#include "splash_window.h"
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
#include <tuple>

using namespace shell;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Runs start-up for a main window started in `folder` with its own settings file.
struct Started {
    // Sets up what Load depends on, in that order: the current folder, which becomes
    // StartupFolder, then the settings store, then the sequence that works on this same context.
    // Load has finished when the constructor returns, but the deferred step has not.
    explicit Started(const QString& folder, const QString& ini) {
        QDir::setCurrent(folder);
        context.Settings = std::make_unique<platform::SettingsStore>(ini);
        sequence = new StartupSequence(window, context, {});
        sequence->Load();
    }
    // The current folder belongs to the whole process, so it is moved away again; otherwise the
    // next test would begin inside this test's folder.
    ~Started() { QDir::setCurrent(QDir::tempPath()); }
    // Runs the event loop until the signal comes or the time is up, and returns false in the
    // second case. The spy is made here, so a signal sent before the call is not seen.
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
    // The settings file lies beside the start folder, not in it, so the folder paths checked below
    // can only come from the current folder.
    const QString ini = Q(dir / "VTRLCFG.ini");
    Started app(Q(dir / "start"), ini);
    const QString sf = Q(dir / "start");
    EXPECT_EQ(app.context.StartupFolder, sf);
    EXPECT_EQ(app.context.LastBrowseFolder, sf);
    for (const QString& name : WorkFolderNames()) EXPECT_TRUE(QDir(sf + "/" + name).exists()) << name.toStdString();

    // Reads the stored keys through a QSettings of its own, independent of the SettingsStore that
    // wrote them.
    QSettings written(ini, QSettings::IniFormat);
    written.beginGroup("Settings");
    const auto table = SettingsTable(sf);
    // The equal count rules out extra keys. It also catches a missing key whose default is empty,
    // because value() gives an empty string for a missing key and the loop below would accept
    // that.
    EXPECT_EQ(written.childKeys().size(), static_cast<qsizetype>(table.size()));
    for (const SettingDefault& entry : table)
        EXPECT_EQ(written.value(entry.Key).toString(), entry.Default) << entry.Key;
    EXPECT_EQ(written.value("Size").toString(), "1457664");
    EXPECT_EQ(written.value("Path").toString(), QDir::homePath() + "/") << "the panels open on the home folder";
    // Neither key belongs in a fresh file; the window placement under frmVantrel is stored on
    // exit, not at start.
    EXPECT_FALSE(written.contains("Output4X"));
    EXPECT_FALSE(written.contains("frmVantrel"));
}

// The first start writes the file users have always had, and its values read back
// through the typed table as the table's defaults.
TEST(Startup, FirstStartWritesTheTablesDefaults) {
    TempDir dir;
    const QString sf = Q(dir.Path()), zip = sf + "/Zip/", sample = sf + "/Zip/Test.Zip";
    // The expected file is spelled out here instead of being taken from SettingsTable. A changed
    // key or default in the table therefore fails this test, while the test above, which compares
    // the table with itself, would still pass.
    const std::pair<const char*, QString> stored[] = {
        {"Path", QDir::homePath() + "/"}, {"Same", "1"}, {"Output", QDir::homePath() + "/"}, {"Size", "1457664"},
        {"FWarning", "0"}, {"Output4LL", "1"}, {"Clean", "1"}, {"PathM", QDir::homePath() + "/"}, {"OutputM", zip},
        {"SameM", "0"}, {"Warning", "1"}, {"DateTime", "1"}, {"Sok", "0"}, {"Mok", "0"}, {"Zok", "0"},
        {"Uok", "0"}, {"ZipO3", "1"}, {"ZipO4", "0"}, {"ZipO6", "6"}, {"Remove", "0"}, {"ZipPath", zip},
        {"ZipName", "Test.Zip"}, {"PatZ", "*.*"}, {"UnzipName", sample}, {"UnzipPath", sf + "/Unzip/"},
        {"PatU", "*.*"}, {"Rzip", sample}, {"Rpath", sample}, {"Rpat", "*.*"}, {"Encrypt", sample},
        {"SelDrives", "All"}, {"Option5", "1"}, {"Option6", "0"}, {"Option7", "0"},
        {"Option8", "Enter text to find"}, {"Option7T", "0"}, {"SSOption8", "0"}, {"SSOption9", "0"},
        {"FindPatZ", "0"}, {"FindPat", "*.*"}, {"FindPat1", "*.*"}, {"FindPat2", "*.*"}, {"FindPatZZ", "*.*"}};
    platform::SettingsStore store(Q(dir / "VTRLCFG.ini"));
    // Calls the settings pass directly, without a window or a StartupSequence; the start folder is
    // just the text handed in.
    WriteBackSettings(store, sf);
    QSettings written(Q(dir / "VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(written.childGroups(), QStringList{"Settings"});
    written.beginGroup("Settings");
    // Together with the loop below this makes the match exact: no key missing, none added.
    EXPECT_EQ(written.childKeys().size(), static_cast<qsizetype>(std::size(stored)));
    for (const auto& [key, text] : stored) EXPECT_EQ(written.value(key).toString(), text) << key;

    using namespace platform;
    // From here on the same store is read through the typed settings, so a stored text that does
    // not parse back to its default shows up.
    EXPECT_EQ(store.Read(kPieceSize), kPieceSize.Default);
    EXPECT_EQ(store.Read(kZipLevel), kZipLevel.Default);
    EXPECT_EQ(store.Read(kSplitBaud), kSplitBaud.Default);
    for (const Setting<bool>* b : {&kSplitSameFolder, &kSplitWarning, &kCleanSlack, &kMergeSameFolder, &kMergeWarning,
                                   &kRestoreDate, &kSplitHistory, &kMergeHistory, &kZipHistory, &kUnzipHistory,
                                   &kZipSystemFiles, &kZipStoreOnly, &kUnzipRemoveFolders, &kSearchBySize,
                                   &kSearchPieces, &kSearchByText, &kSearchMatchCase, &kSearchByPattern,
                                   &kSearchByDate, &kSearchInZips})
        EXPECT_EQ(store.Read(*b), b->Default) << b->Key;
    for (const Setting<QString>* t : {&kZipName, &kZipPattern, &kUnzipPattern, &kUpdatePattern, &kSearchDrives,
                                      &kSearchText, &kSearchPattern, &kSearchPattern1, &kSearchPattern2,
                                      &kSearchZipPattern})
        EXPECT_EQ(store.Read(*t), t->Default) << t->Key;
    // Path defaults depend on the start folder, so the expected text is worked out from sf instead
    // of being read from the Default field.
    for (const Setting<platform::Path>* p : {&kMergeOutput, &kZipFolder, &kUnzipFolder})
        EXPECT_EQ(store.Read(*p, sf), DefaultText(*p, sf)) << p->Key;
    // For these paths the first start stores the text given by FirstStartText, so that is what
    // must be read back, not DefaultText.
    for (const Setting<platform::Path>* p : {&kSplitFolder, &kMergeFolder, &kSplitOutput, &kUnzipArchive,
                                             &kUpdateArchive, &kUpdateEntry, &kEncryptFile})
        EXPECT_EQ(store.Read(*p, sf), FirstStartText(*p, sf)) << p->Key;
}

// Start-up fills in what is missing and leaves stored values alone: Size and Same keep the values
// from the file, and FWarning, absent there, gets its default.
TEST(Startup, StoredValuesSurviveTheSettingsPass) {
    TempDir dir;
    const QString ini = Q(dir / "VTRLCFG.ini");
    WriteFile(ini.toStdString(), "[Settings]\nSize=2000000\nSame=0\n");
    Started app(Q(dir.Path()), ini);
    // The fallback passed is empty, so a match proves that the value really is in the store.
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "Size", ""), "2000000");
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "Same", ""), "0");
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "FWarning", ""), "0");
}

// Both starts share one settings file. The second start finds a complete file from the first and
// must still make the work folders in its own start folder.
TEST(Startup, AnotherStartFolderGetsItsOwnWorkFolders) {
    TempDir dir;
    for (const char* name : {"one", "two"}) {
        ::mkdir((dir / name).c_str(), 0755);
        // Lives for one pass of the loop, so the first start is gone before the second one begins.
        Started app(Q(dir / name), Q(dir / "VTRLCFG.ini"));
    }
    for (const char* name : {"one", "two"})
        for (const QString& folder : WorkFolderNames())
            EXPECT_TRUE(QDir(Q(dir / name) + "/" + folder).exists()) << name << " " << folder.toStdString();
}

// A Temp folder counts as the program's own only if the program made it. "own" has none before its
// first start, so its Temp is emptied; "home" already holds one with a user's file, which must
// survive both start and exit.
TEST(Startup, OwnTempIsEmptiedAtStartAndExitOthersNever) {
    TempDir dir;
    ::mkdir((dir / "own").c_str(), 0755);
    ::mkdir((dir / "home").c_str(), 0755);
    ::mkdir((dir / "home/Temp").c_str(), 0755);
    WriteFile(dir / "home/Temp/thesis.odt", "the user's own file");
    {
        Started app(Q(dir / "own"), Q(dir / "a.ini"));
        WriteFile(dir / "own/Temp/Vantrel.Tmp", "scratch");
        // The first of the two clean-ups: leaving the program removes the scratch file written
        // during the session.
        app.sequence->Unload({});
        EXPECT_FALSE(std::filesystem::exists(dir / "own/Temp/Vantrel.Tmp"));
    }
    // Written while no start is active, so only the next start can remove it.
    WriteFile(dir / "own/Temp/left.over", "from a crash");
    {
        // The same settings file as before, as on a second start of the same installation.
        Started again(Q(dir / "own"), Q(dir / "a.ini"));
        EXPECT_FALSE(std::filesystem::exists(dir / "own/Temp/left.over"));
    }
    {
        // A settings file of its own, so nothing stored for the "own" folder has a say here.
        Started home(Q(dir / "home"), Q(dir / "b.ini"));
        home.sequence->Unload({});
    }
    EXPECT_EQ(ReadFile(dir / "home/Temp/thesis.odt"), "the user's own file");
    // A Temp folder removed while the program runs is made again (as its own) at exit.
    Started gone(Q(dir / "own"), Q(dir / "a.ini"));
    // Removes the folder behind the running program's back; Unload must cope with that and not
    // just skip the missing folder.
    std::filesystem::remove_all(dir / "own/Temp");
    gone.sequence->Unload({});
    EXPECT_TRUE(QDir(Q(dir / "own/Temp")).exists());
}

// The sample files lie loose in the start folder before the first start. Load makes the work
// folders and brings each sample into its own, with the contents unchanged.
TEST(Startup, SamplesMoveIntoTheirWorkFolders) {
    TempDir dir;
    WriteFile(dir / "Test.zip", "sample zip");
    WriteFile(dir / "VTMerge.zip", "sample set");
    Started app(Q(dir.Path()), Q(dir / "a.ini"));
    EXPECT_EQ(ReadFile(dir / "Zip/Test.zip"), "sample zip");
    EXPECT_EQ(ReadFile(dir / "VTMerge/VTMerge.zip"), "sample set");
}

// Follows the two late parts of start-up: the deferred step fills the drive table, and the splash
// closes after it, no earlier than kSplashMs.
TEST(Startup, DeferredStepBuildsTheDriveTableAndTheSplashCloses) {
    TempDir dir;
    // Started before Load, so the time measured at the end covers the whole life of the splash.
    QElapsedTimer clock;
    clock.start();
    Started app(Q(dir.Path()), Q(dir / "a.ini"));
    // Counts only visible splash windows, so one that is hidden but not yet deleted counts as
    // closed.
    auto splashes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) n += w->objectName() == "frmSplash" && w->isVisible();
        return n;
    };
    EXPECT_EQ(splashes(), 1);
    // The spy is made after Load has returned and still catches the signal, so the step runs from
    // the event loop and not inside Load.
    ASSERT_TRUE(app.WaitFor(SIGNAL(DeferredStepDone()), 1000));
    auto root = std::find_if(app.context.DriveTable.begin(), app.context.DriveTable.end(),
                             [](const DriveEntry& e) { return e.Root == "/"; });
    // Must stay an ASSERT: root is dereferenced on the next line.
    ASSERT_NE(root, app.context.DriveTable.end());
    EXPECT_EQ(root->Kind, '3');
    // This wait begins after the deferred step, so a splash that closed before that step would
    // make it time out.
    ASSERT_TRUE(app.WaitFor(SIGNAL(SplashClosed()), 5000));
    EXPECT_GE(clock.elapsed(), StartupSequence::kSplashMs);
    EXPECT_EQ(splashes(), 0);
}

// The home folder reached through a link (/home -> /usr/home) is still the home drive.
TEST(Startup, TheHomeDriveIsFoundThroughALinkedHome) {
    TempDir dir;
    std::filesystem::create_directories(dir / "disk/user");
    std::filesystem::create_directory_symlink(dir / "disk", dir / "home");
    // HOME is changed for the whole process, so the old value is kept to be put back.
    const QByteArray oldHome = qgetenv("HOME");
    // The path goes through the link: home/user is really disk/user, and the mount table below
    // knows only the disk folder. Comparing the texts alone would not find the drive.
    qputenv("HOME", QByteArray::fromStdString(dir / "home/user"));
    testing_support::MakeFakeSysfs(dir / "sys");
    WriteFile(dir / "mountinfo", testing_support::DesktopMountTable(dir / "disk", ""));
    Started app(Q(dir.Path()), Q(dir / "a.ini"));
    // The deferred step fills the drive table as well; waiting for it first keeps it from
    // replacing the table built from the test's mount file.
    ASSERT_TRUE(app.WaitFor(SIGNAL(DeferredStepDone()), 1000));
    app.sequence->WatchMountTable(Q(dir / "mountinfo"), Q(dir / "sys"));
    // Only now, since WatchMountTable builds the table and has to see the linked home.
    qputenv("HOME", oldHome);
    ASSERT_GE(app.context.DriveTable.size(), 2u);
    EXPECT_EQ(app.context.DriveTable[0].Root, "/");
    // The resolved folder, with a closing slash, comes right after "/", the place of the home
    // drive.
    EXPECT_EQ(app.context.DriveTable[1].Root, Q(dir / "disk/"));
    EXPECT_TRUE(app.context.DriveTable[1].Listed);
}

TEST(Startup, BrokenSettingsFileStillStartsWithDefaults) {
    TempDir dir;
    const std::string ini = dir / "VTRLCFG.ini";
    // Control bytes, an unclosed section header and a placement with words where numbers belong,
    // but still a readable [Settings] line.
    WriteFile(ini, "\x01\x02 not an ini file at all \xff\n[[[\n[Settings]\nfrmVantrel=left,top,1,2\n");
    Started app(Q(dir.Path()), Q(ini));
    // The fallback equals the default, so this holds whether the key was written or is still
    // missing.
    EXPECT_EQ(app.context.Settings->ReadSetting("Settings", "Size", "1457664"), "1457664");
    EXPECT_TRUE(QDir(Q(dir / "Zip")).exists());
}

// One mount of each kind, from the text of a mount table to finished entries. Roots gain a closing
// slash, and /proc gets no entry at all.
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
    // The stick's kind depends on sysfs: the link for 8:17 leads to the partition sdb1, while the
    // removable mark is on the disk sdb above it.
    std::filesystem::create_directories(sys / "devices/pci0/usb2/2-1/block/sdb/sdb1");
    WriteFile(sys / "devices/pci0/usb2/2-1/block/sdb/sdb1/partition", "1");
    WriteFile(sys / "devices/pci0/usb2/2-1/block/sdb/removable", "1");
    std::filesystem::create_directories(sys / "dev/block");
    std::filesystem::create_directory_symlink(sys / "devices/pci0/usb2/2-1/block/sdb/sdb1", sys / "dev/block/8:17");

    std::vector<DriveEntry> drives;
    QString diskette;
    // "/root" lies on "/", so the home folder moves no other drive forward.
    BuildDriveTable(stamina::ParseMountTable(table, sys.Path()), "/root", drives, diskette);
    std::vector<std::tuple<QString, char, bool>> got;
    for (const DriveEntry& d : drives) got.emplace_back(d.Root, d.Kind, d.Listed);
    // The session's tmpfs is no drive to store files on: it comes last, unlisted.
    EXPECT_EQ(got, (std::vector<std::tuple<QString, char, bool>>{
                       {"/", '3', true}, {"/srv/nfs/", '4', true}, {"/media/user/STICK/", '2', true},
                       {"/mnt/floppy0/", '1', true}, {"/mnt/floppy1/", '1', true}, {"/media/cdrom/", '5', true},
                       {"/run/user/1000/", '6', false}}));
    // With two diskette drives the later one in the table wins.
    EXPECT_EQ(diskette, "/mnt/floppy1/");
}

// The table stops at 32 entries: 40 volumes go in and the last 8 find no room. None is of kind
// '1', so the diskette name stays empty.
TEST(DriveTable, AtMostThirtyTwoEntries) {
    std::vector<stamina::Volume> many(40);
    for (size_t i = 0; i < many.size(); ++i) many[i] = {"/m" + std::to_string(i) + "/", "", "ext4", '3'};
    std::vector<DriveEntry> drives;
    QString diskette;
    BuildDriveTable(many, "/root", drives, diskette);
    EXPECT_EQ(drives.size(), 32u);
    EXPECT_TRUE(diskette.isEmpty());
}

// Containers and images fill the mount table long before a stick comes: the table
// still holds "/", home and the stick, and kind look-ups find the stick.
TEST(DriveTable, ManyMountsBeforeTheStickLeaveTheDrivesInTheTable) {
    // In all 63 mounts go in: these two, 40 container mounts, 20 images and the stick at the very
    // end. Cutting the list at 32 in mount order would lose the stick.
    std::string table = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n";
    for (int i = 0; i < 40; ++i)
        table += std::to_string(10 + i) + " 1 0:" + std::to_string(100 + i) + " / /var/lib/docker/overlay2/c" +
                 std::to_string(i) + "/merged rw - overlay overlay rw\n";
    for (int i = 0; i < 20; ++i)
        table += std::to_string(60 + i) + " 1 7:" + std::to_string(i) + " / /mnt/img" + std::to_string(i) +
                 " rw - ext4 /dev/loop" + std::to_string(i) + " rw\n";
    table += "90 1 8:17 / /media/user/STICK rw - vfat /dev/sdb1 rw\n";
    TempDir sys;
    testing_support::MakeFakeSysfs(sys.Path());
    std::vector<DriveEntry> drives;
    QString diskette;
    BuildDriveTable(stamina::ParseMountTable(table, sys.Path()), "/home/user", drives, diskette);
    // Must stay an ASSERT, because the loop below reads the first four entries by index.
    ASSERT_EQ(drives.size(), 32u);
    std::vector<std::tuple<QString, char, bool>> first;
    for (size_t i = 0; i < 4; ++i) first.emplace_back(drives[i].Root, drives[i].Kind, drives[i].Listed);
    // The stick moves from last place to third, straight after "/" and home. The container mounts
    // are still in the table but unlisted.
    EXPECT_EQ(first, (std::vector<std::tuple<QString, char, bool>>{{"/", '3', true},
                                                                   {"/home/", '3', true},
                                                                   {"/media/user/STICK/", '2', true},
                                                                   {"/var/lib/docker/overlay2/c0/merged/", '3', false}}));
    // "/" is also a prefix of this path; the longer root of the stick has to win, or the answer
    // would be '3'.
    EXPECT_EQ(DriveKindInTable(drives, "/media/user/STICK/movie.001"), '2');
    EXPECT_EQ(DriveKindInTable(drives, "/home/user/movie.mkv"), '3');
}

// Only the lists leave mounts out: the kind of every path is that of its own mount,
// so a file in /dev/shm or a tmpfs /tmp never counts as being on a removable drive.
TEST(DriveTable, KindLookUpsSeeTheMountsTheListsLeaveOut) {
    TempDir sys;
    testing_support::MakeFakeSysfs(sys.Path());
    std::vector<DriveEntry> drives;
    QString diskette;
    BuildDriveTable(stamina::ParseMountTable(testing_support::DesktopMountTable("/home", "/media/user/STICK"), sys.Path()),
                    "/home/user", drives, diskette);
    // What a user gets to see: only the entries marked as listed, in table order.
    QStringList listed;
    for (const DriveEntry& d : drives)
        if (d.Listed) listed << d.Root;
    EXPECT_EQ(listed, (QStringList{"/", "/home/", "/boot/efi/", "/data/", "/mnt/share/", "/media/cdrom/",
                                   "/media/user/STICK/"}));
    // Many of these paths lie on mounts absent from the list above. /dev/shm/movie.001 must give
    // '6' from its own mount, not '3' from "/", and /mnt/photos gives '2' though only the STICK
    // folder is listed.
    const std::pair<const char*, char> cases[] = {
        {"/dev/shm/movie.001", '6'},          {"/tmp/vantrel-x/movie.001", '6'},
        {"/run/user/1000/movie.001", '6'},    {"/sys/fs/cgroup/x", '6'},
        {"/var/log/x", '3'},                  {"/srv/music/a.flac", '3'},
        {"/var/lib/docker/overlay2/abc/merged/x", '3'},
        {"/media/user/STICK/movie.001", '2'}, {"/mnt/photos/a.jpg", '2'},
        {"/mnt/stick-again/movie.002", '2'},  {"/mnt/share/movie.001", '4'},
        {"/mnt/iso/a", '5'},                  {"/home/user/movie.mkv", '3'},
        {"/usr/bin/zip", '3'},
    };
    for (const auto& [path, kind] : cases) EXPECT_EQ(DriveKindInTable(drives, path), kind) << path;
}

// The size is given in Kb: from 1000 up it is divided by 1000 and shown in Mb without trailing
// zeros, so 1440 gives 1.44Mb and 120000 gives 120Mb, while 720 stays in Kb. The path is shown in
// capitals.
TEST(DriveTable, DisketteStatusText) {
    EXPECT_EQ(DisketteStatusText("/mnt/floppy/", 1440), "/MNT/FLOPPY/  (3.5\" 1.44Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 720), "/A/  (3.5\" 720Kb)");
    EXPECT_EQ(DisketteStatusText("/a/", 2880), "/A/  (3.5\" 2.88Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 20800), "/A/  (3.5\" 20.8Mb)");
    EXPECT_EQ(DisketteStatusText("/a/", 120000), "/A/  (3.5\" 120Mb)");
    // This size has no 3.5" text, and the whole result is empty, path included.
    EXPECT_EQ(DisketteStatusText("/a/", 1200), "");
}
