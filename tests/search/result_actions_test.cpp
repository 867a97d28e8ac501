/*
 * Searches a small folder through the main window and checks what the result list then offers and
 * does: the menu items for a kind of file, the calls and tab changes behind them, and the loading
 * of the list into the Zip tab. The fixture makes one file of each kind, enters their folder as
 * the only drive and waits for the search to end, so the tests start from a filled grid. Visible()
 * goes the way of a click and reads the menu, while Choose() triggers an action straight away. The
 * last test needs no main window and checks the drive texts and the two drive windows.
 */
#include "drive_windows.h"
#include "failure_print.h"
#include "flex_grid.h"
#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "scripted_dialogs.h"
#include "search_tab.h"
#include "stamina.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

using namespace testing_support;

namespace {

class ResultMenu : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string disk = dir / "disk";
        QDir().mkpath(Q(disk));
        WriteFile(disk + "/README-file", "no extension at all");
        // Lies beside the disk folder, not in it, so the search doesn't list it.
        WriteFile(dir / "orig.bin", RandomBytes(700, 2));
        // Room for a 512-byte header and 600 bytes of data. The 700 bytes would need a second
        // piece, but only piece.001 is written.
        ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 600, 1, dir / "orig.bin", disk + "/piece"), stamina::Failure{});
        WriteFile(disk + "/notes-long.txt", "notes");
        // With -j the member is stored without its folder. This single member is the one row the
        // Unzip tab lists later.
        ASSERT_EQ(RunProgram({"zip", "-q", "-j", disk + "/archive.zip", disk + "/notes-long.txt"}), 0);
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow();
        window = std::move(main.Window);
        shell = main.Shell;
        window->Context().DriveTable = {{Q(disk + "/"), '3'}};
        auto* tab = static_cast<search::SearchTab*>(window->Page(shell::frmVantrel::Search));
        // Has to follow the change of DriveTable, so that the tab works with the new drive.
        tab->DrivesKnown();
        window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Search);
        // The boxes are set outright, so the search doesn't depend on how the window starts.
        for (const char* box : {"SSOption5", "SSOption6", "SSOption7", "SSOption9", "SSOption66"})
            window->findChild<QCheckBox*>(box)->setChecked(false);
        window->findChild<QCheckBox*>("SSOption8")->setChecked(true);
        window->findChild<QLineEdit*>("txtFindFP")->setText("*");
        window->findChild<QPushButton*>("cmdFindFiles")->click();
        // Waits at least 20 ms, so that a run which isn't marked as running yet is not taken for a
        // finished one, and at most 20 seconds, so that a stuck one can't hold up the tests.
        QElapsedTimer waited;
        waited.start();
        while ((tab->Running() || waited.elapsed() < 20) && waited.elapsed() < 20000) QApplication::processEvents();
        grid = window->findChild<shell::FlexGrid*>("MSFlexGrid1");
        menu = window->findChild<QMenu*>("mnuResults");
    }
    void TearDown() override {
        window.reset();
        own.reset();
    }
    // Returns the grid row, or -1 when the name isn't listed. The "/" in front makes the whole
    // file name count, not just its ending.
    int Row(const QString& name) {
        for (int r = 1; r < grid->Rows(); ++r)
            if (grid->TextMatrix(r, 0).endsWith("/" + name)) return r;
        return -1;
    }
    // Clicks a row's path cell and lists the visible menu items.
    QStringList Visible(const QString& name) {
        // The name has to be listed: a missing one would give row -2.
        const QModelIndex index = grid->model()->index(Row(name) - 1, 0);
        // Emitting clicked by hand doesn't move the current cell, so it is set first.
        grid->setCurrentIndex(index);
        emit grid->clicked(index);
        QStringList items;
        for (QAction* a : menu->actions())
            if (a->isVisible()) items << a->text();
        menu->hide();
        return items;
    }
    // Doesn't ask whether the item is visible. The text has to equal the action's own; without a
    // match nothing is triggered and nothing is reported.
    void Choose(const QString& name, const QString& item) {
        grid->setCurrentIndex(grid->model()->index(Row(name) - 1, 0));
        for (QAction* a : menu->actions())
            if (a->text() == item) a->trigger();
    }

    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    RecordingShell* shell = nullptr;
    shell::FlexGrid* grid = nullptr;
    QMenu* menu = nullptr;
};

// The lists are compared in order, so "Open" has to come before these and the items for an
// extension after them.
const QStringList kAlways{"Notepad", "Explorer", "Delete the file", "Clean slack bytes", "File Properties", "OpenWith",
                          "Remove entry from list"};

}  // namespace

TEST_F(ResultMenu, ItemsFollowTheExtension) {
    // The header and the four files in the disk folder.
    ASSERT_EQ(grid->Rows(), 5);
    const QStringList noExtension = kAlways + QStringList{"Select for split opertion"};
    EXPECT_EQ(Visible("README-file"), noExtension);
    const QStringList piece = kAlways + QStringList{"Select for merge operaton", "View header information"};
    EXPECT_EQ(Visible("piece.001"), piece);
    // Once a program is associated, "Open" joins the menu; the two lists checked above don't have
    // it.
    shell->Association = "org.example.Archiver.desktop";
    const QStringList zip = QStringList{"Open"} + kAlways +
                            QStringList{"Select for split opertion", "Select for unzip operation",
                                        "Select for zip update operation"};
    EXPECT_EQ(Visible("archive.zip"), zip);
    // A cell too short, and a date cell taken as a path.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    emit grid->clicked(grid->model()->index(0, 1));
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "");
    // The index in the signal names column 4, while the test leaves the current cell in column 1.
    emit grid->clicked(grid->model()->index(0, 4));
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "File not found");
}

TEST_F(ResultMenu, ActionsAndHandOvers) {
    Choose("notes-long.txt", "Notepad");
    Choose("notes-long.txt", "Clean slack bytes");
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "Clean slack completed.");
    // Comes after the other two actions because it takes the row away, and Choose() needs the row.
    Choose("notes-long.txt", "Delete the file");
    const QStringList calls{"view " + Q(dir / "disk/notes-long.txt"), "trash " + Q(dir / "disk/notes-long.txt")};
    // Cleaning the slack bytes adds no call of its own between these two.
    EXPECT_EQ(shell->Calls, calls);
    EXPECT_EQ(Row("notes-long.txt"), -1) << "a deleted file leaves the list";
    Choose("README-file", "Remove entry from list");
    EXPECT_EQ(Row("README-file"), -1);
    // Only the row is gone; the file stays on disk.
    EXPECT_TRUE(QFile::exists(Q(dir / "disk/README-file")));

    Choose("archive.zip", "Select for unzip operation");
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), shell::frmVantrel::Unzip);
    EXPECT_EQ(window->findChild<QLineEdit*>("txtUnzipFile")->text(), Q(dir / "disk/archive.zip"));
    // The header and the archive's one member.
    EXPECT_EQ(window->findChild<shell::FlexGrid*>("MSFlexGrid3")->Rows(), 2);
    EXPECT_EQ((*window->Context().Recent)["FileD"].Entries()[0], Q(dir / "disk/archive.zip"));
    Choose("piece.001", "Select for merge operaton");
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), shell::frmVantrel::Merge);
    // The piece is called piece.001, so this name has to come from what WriteSplitPiece stored in
    // it.
    EXPECT_EQ(window->findChild<QLineEdit*>("txtFileNameMerge")->text(), "orig.bin");
}

TEST_F(ResultMenu, BuildZipLoadsTheFilesThatStillExist) {
    // Removed after the search, so its row is still in the grid: of four rows, three files can be
    // loaded.
    QFile::remove(Q(dir / "disk/README-file"));
    window->findChild<QPushButton*>("cmdCreateNewZip")->click();
    EXPECT_EQ(window->findChild<QTabWidget*>("SSTab1")->currentIndex(), shell::frmVantrel::Zip);
    EXPECT_EQ(window->findChild<QLabel*>("SSPanel2")->text(), "Files Loaded: 3");
    EXPECT_EQ(window->findChild<QListWidget*>("lstFilesZipFolder")->count(), 3);
}

TEST(DriveWindows, FlagsTypesAndTheRootFigures) {
    // Bits 0 and 15 are set and give these two lines, lowest bit first. mid(1) leaves out the
    // first line of the result.
    EXPECT_EQ(search::DriveFlagLines((1u << 15) | 1u).mid(1),
              (QStringList{"Case-sensitive searches", "Entire volume compressed"}));
    EXPECT_EQ(search::DriveTypeText(3), "Fixed");
    EXPECT_EQ(search::DriveTypeText(2), "Removeable");

    TempDir dir;
    shell::AppContext context;
    ScriptedDialogs dialogs(context, nullptr);
    search::frmDrive root("/", dialogs, nullptr);
    // Lets queued work of the new window run before its labels are read.
    QApplication::processEvents();
    stamina::DriveRecord r;
    // Asks for the same root directly, as the file system's name differs from one machine to the
    // next.
    ASSERT_EQ(stamina::DxDriveInfo("/", r), stamina::Failure{});
    EXPECT_EQ(root.findChild<QLabel*>("lblValue4")->text(), QString::fromStdString(r.FileSystemName));
    EXPECT_EQ(root.findChild<QLabel*>("lblValue12")->text(), "0");
    EXPECT_FALSE(root.findChild<QLabel*>("lblValue0")->text().isEmpty());
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    // This folder is never created. The error list was still empty just before, so the one message
    // below belongs to this window.
    search::frmDrive gone(Q(dir / "nowhere/"), dialogs, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(dialogs.Errors, QStringList{"Diskette not ready"});

    context.DriveTable = {{"/", '3'}};
    search::frmDriveInfo statistics(context, nullptr);
    EXPECT_EQ(statistics.windowTitle(), "Volume Statistics");
    EXPECT_FALSE(statistics.findChild<QLineEdit*>("txtField2")->text().isEmpty()) << "total space";
    // The value depends on the machine's own volume, so either word will do.
    EXPECT_TRUE(statistics.findChild<QLineEdit*>("txtField8")->text() == "True" ||
                statistics.findChild<QLineEdit*>("txtField8")->text() == "False");
}
