// The drive lists of the real main window over a mount table of a desktop, and a
// drives that come while the program runs.
#include "fake_mounts.h"
#include "vantrel_main_window.h"
#include "main_window.h"
#include "modal.h"
#include "network_mount.h"
#include "own_config.h"
#include "qt_print.h"
#include "split_tab.h"
#include "startup.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

using namespace testing_support;
using Tab = shell::frmVantrel::Tab;

namespace {

class DriveLists : public ::testing::Test {
protected:
    void SetUp() override {
        home = QDir::homePath().toStdString();
        if (home.empty() || home == "/") GTEST_SKIP() << "the home folder is the root";
        QDir().mkpath(Q(dir / "start/Zip"));
        QDir().mkpath(Q(stick));
        WriteFile(dir / "start/Zip/movie.mkv", RandomBytes(3 * 488 - 50, 9));   // three pieces of 1000 bytes
        MakeFakeSysfs(dir / "sys");
        WriteFile(table, DesktopMountTable(home, ""));
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        window = OpenMainWindow(true).Window;
        window->Startup().WatchMountTable(Q(table), Q(dir / "sys"));
    }
    void TearDown() override {
        window.reset();
        own.reset();
    }
    template <typename T>
    T* Find(const char* name) {
        return FindChild<T>(window.get(), name);
    }
    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
    // The search list's drives with their ticks, as "root" or "root (unticked)".
    QStringList SearchDrives() {
        QStringList items;
        auto* list = Find<QListWidget>("List1");
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text().section("    (", 0, 0) +
                         (list->item(i)->checkState() == Qt::Checked ? "" : " (unticked)");
        return items;
    }
    QStringList VolumeStatisticsDrives() {
        Find<QTabWidget>("SSTab1")->setCurrentIndex(Tab::Search);
        QStringList items;
        OnNextModal([&](QWidget* statistics) {
            items = Items(FindChild<QComboBox>(statistics, "Drive1"));
            Press(statistics, "Exit");
        });
        Find<QPushButton>("cmdDrives")->click();
        return items;
    }
    QString Root(const std::string& path) { return Q(path) + "/"; }

    TempDir dir;
    std::string home, table = dir / "mountinfo";
    // A hostile name: a blank (escaped in the table), a leading "-", brackets.
    std::string stick = dir / "-My Stick [1]";
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
};

}  // namespace

// "/" first, then home, then what a user stores files on, each once: no /dev/shm,
// no /sys/fs/cgroup, no session tmpfs, no overlays, images or bind mounts.
TEST_F(DriveLists, EveryListShowsTheStorageDrivesOnceRootFirst) {
    const QStringList drives{"/", Root(home), "/boot/efi/", "/data/", "/mnt/share/", "/media/cdrom/"};
    EXPECT_EQ(Items(Find<QComboBox>("Drive1")), drives);
    EXPECT_EQ(Items(Find<QComboBox>("Drive2")), drives);
    EXPECT_EQ(VolumeStatisticsDrives(), drives);
    QStringList fixed{"/", "/boot/efi/", "/data/", Root(home)};
    std::sort(fixed.begin(), fixed.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(SearchDrives(), fixed);
}

// A stick plugged in while the program runs is listed at once, what was chosen stays
// chosen, and a split onto it takes the removable-disk flow, one window per piece.
TEST_F(DriveLists, AStickPluggedInLaterIsListedAndTakesTheRemovableDiskFlow) {
    auto* tab = static_cast<split::SplitTab*>(window->Page(Tab::Split));
    ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "start/Zip/movie.mkv")));
    Find<QLineEdit>("txtSegSize")->setText("1000");
    Find<QPushButton>("cmdRefresh")->click();
    auto* same = Find<QCheckBox>("SSCheck1");
    if (same->isChecked()) same->click();
    window->Context().Settings->WriteSetting("Settings", "Output", Root(stick));
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    ASSERT_EQ(Find<QLineEdit>("txtPath")->text(), Root(stick));
    auto* searchList = Find<QListWidget>("List1");
    auto item = [&](const QString& root) {
        for (int i = 0; i < searchList->count(); ++i)
            if (searchList->item(i)->text().startsWith(root + "    (")) return searchList->item(i);
        ADD_FAILURE() << root.toStdString();
        return searchList->item(0);
    };
    item("/data/")->setCheckState(Qt::Unchecked);
    searchList->setCurrentItem(item("/boot/efi/"));
    const QString ticked = window->Context().Settings->ReadSetting("Settings", "SelDrives", "");
    auto* drives = Find<QComboBox>("Drive1");
    const QString driveShown = drives->currentText();

    WriteFile(table, DesktopMountTable(home, stick));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drives->findText(Root(stick)) >= 0; }, 10000));
    const QStringList withStick{"/", Root(home), "/boot/efi/", "/data/", "/mnt/share/", "/media/cdrom/", Root(stick)};
    EXPECT_EQ(Items(drives), withStick);
    EXPECT_EQ(Items(Find<QComboBox>("Drive2")), withStick);
    EXPECT_EQ(drives->currentText(), driveShown);
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "movie.mkv");
    EXPECT_EQ(Find<QListWidget>("File1")->currentItem()->text(), "movie.mkv");
    EXPECT_EQ(searchList->currentItem(), item("/boot/efi/"));
    EXPECT_EQ(item("/data/")->checkState(), Qt::Unchecked);
    EXPECT_EQ(window->Context().Settings->ReadSetting("Settings", "SelDrives", ""), ticked);

    QStringList prompts;
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "Split file");
        prompts << FindChild<QLabel>(w, "lblPrompt")->text();
        if (prompts.size() < 3) OnNextModal(answer);
        Press(w, "Start");
    };
    OnNextModal(answer);
    Find<QPushButton>("cmdSplit")->click();
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 3", "Insert diskette 2 of 3", "Insert diskette 3 of 3"}));
    for (const char* piece : {"movie.001", "movie.002", "movie.003"})
        EXPECT_TRUE(QFile::exists(Q(stick + "/" + piece))) << piece;

    // Pulled out again: gone from the lists.
    WriteFile(table, DesktopMountTable(home, ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drives->findText(Root(stick)) < 0; }, 10000));
    EXPECT_EQ(VolumeStatisticsDrives(), withStick.mid(0, 6));
}

// The kernel's own table: a network share mounted while the program runs is listed,
// counts as a network drive, and goes from the lists when it is unmounted.
TEST_F(DriveLists, AShareMountedWhileTheProgramRunsOnTheKernelsTable) {
    window->Startup().WatchMountTable("/proc/self/mountinfo", "/sys");
    auto* drives = Find<QComboBox>("Drive2");
    ASSERT_EQ(drives->itemText(0), "/");
    QDir().mkpath(Q(dir / "share"));
    QString root;
    {
        NetworkMount share(dir / "share");
        if (!share.Mounted()) GTEST_SKIP() << "needs root and bindfs";
        root = Root(share.Path());
        ASSERT_TRUE(QTest::qWaitFor([&] { return drives->findText(root) >= 0; }, 10000));
        EXPECT_EQ(shell::DriveKindInTable(window->Context().DriveTable, root + "movie.001"), '4');
        EXPECT_GE(Find<QComboBox>("Drive1")->findText(root), 0);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return drives->findText(root) < 0; }, 10000));
}
