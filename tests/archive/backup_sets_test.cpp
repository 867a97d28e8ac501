/*
 * Saves, retrieves and manages backup sets through the main window, with scripted file dialogs and
 * a recording desktop in place of the real ones. A save writes the file list as text, one entry a
 * line, with an optional notes line on top; a retrieve, or a choice in the sets window, puts that
 * text back into the list. A window that opens in the course of a click is answered by a handler
 * given to OnNextModal before that click. The last test fills a small disk to see what a failed
 * save leaves behind.
 */
#include "backup_sets.h"
#include "fileinfo.h"
#include "flex_grid.h"
#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "scripted_dialogs.h"
#include "small_disk.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

namespace {

// Holds a window whose list starts with one folder entry and one file entry. The list belongs to
// the window, so `list` dangles once TearDown has reset it; `dir` is declared first and so
// outlives everything that points into it.
class BackupSetWindow : public ::testing::Test {
protected:
    void SetUp() override {
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow(true);
        window = std::move(main.Window);
        shell = main.Shell;
        dialogs = main.Dialogs;
        list = window->findChild<QListWidget*>("lstFilesZipFolder");
        list->addItems({"/data/   (Directory only)", "/home/x.txt"});
    }
    void TearDown() override {
        window.reset();
        own.reset();
    }
    // Saves under `name`, typing `notes` into the notes window.
    void Save(const QString& name, const QString& notes) {
        dialogs->Chosen = {Q(dir / "start/BkupSet/") + name};
        // The notes window opens inside the click below, so its answer has to be registered first.
        OnNextModal([notes](QWidget* window) {
            window->findChild<QLineEdit*>("txtNotes")->setText(notes);
            window->findChild<QPushButton*>("cmdExit")->click();
        });
        window->findChild<QPushButton*>("cmdSaveZipContents")->click();
    }
    QString Panel() { return window->findChild<QLabel*>("SSPanel2")->text(); }
    QStringList Listed() {
        QStringList items;
        for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        return items;
    }

    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    RecordingShell* shell = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    QListWidget* list = nullptr;
};

}  // namespace

TEST(BackupSets, NamesAndNotes) {
    // An extension of .txt in either case is kept, another one gets .txt added behind it, and the
    // dot in the folder of "a.b/x" doesn't count as one.
    const std::pair<const char*, const char*> names[] = {
        {"x", "x.txt"}, {"x.TXT", "x.TXT"}, {"x.txt", "x.txt"}, {"x.lst", "x.lst.txt"}, {"a.b/x", "a.b/x.txt"}};
    for (const auto& [chosen, saved] : names) EXPECT_EQ(archive::BackupSetFileName(chosen), saved) << chosen;
    EXPECT_EQ(archive::BackupSetNotes("\t  my notes "), "my notes");
    EXPECT_EQ(archive::BackupSetNotes("/data/   (Directory only)"), "No notes available");
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd"}) EXPECT_FALSE(platform::IsPlainFileName(bad)) << bad;
    EXPECT_TRUE(platform::IsPlainFileName("H0301140506S.TXT"));
}

TEST_F(BackupSetWindow, SaveLoadAndSaveAgainWithNewNotes) {
    Save("weekly", "first notes");
    const std::string path = dir / "start/BkupSet/weekly.txt";
    EXPECT_EQ(ReadFile(path), "\tfirst notes\r\n/data/   (Directory only)\r\n/home/x.txt\r\n");
    EXPECT_EQ(Panel(), "Saved as " + Q(path));
    EXPECT_EQ(dialogs->Opened.last(), "Vantrel - Save backup set Text Files (*.txt)|*.txt in " + Q(dir / "start/BkupSet"));

    list->clear();
    dialogs->Chosen = {Q(path)};
    window->findChild<QPushButton*>("cmdRetrieve")->click();
    EXPECT_EQ(Listed(), (QStringList{"\tfirst notes", "/data/   (Directory only)", "/home/x.txt"}));
    EXPECT_EQ(Panel(), "Retrieved " + Q(path));

    // The retrieved notes line is now an entry of the list, so a second save writes its new notes
    // above it and keeps the old ones.
    Save("weekly.txt", "second notes");
    EXPECT_EQ(ReadFile(path), "\tsecond notes\r\n\tfirst notes\r\n/data/   (Directory only)\r\n/home/x.txt\r\n");
    // The list still starts with the first notes: a save writes its notes to the file and leaves
    // the list alone.
    Save("plain", "");
    EXPECT_EQ(ReadFile(dir / "start/BkupSet/plain.txt"), "\tfirst notes\r\n/data/   (Directory only)\r\n/home/x.txt\r\n")
        << "no notes line for empty notes";

    list->clear();
    dialogs->Errors.clear();
    window->findChild<QPushButton*>("cmdSaveZipContents")->click();
    EXPECT_EQ(dialogs->Errors, QStringList{"No files or directories selected for the save operation"});
}

TEST_F(BackupSetWindow, TheBackupSetsWindow) {
    Save("alpha", "alpha notes");
    WriteFile(dir / "start/BkupSet/beta.txt", "/b/   (Directory only)\r\n");
    WriteFile(dir / "start/BkupSet/gamma.TXT", "\tgamma\r\n/g.txt\r\n");
    // Has no .txt extension, so the rows below must not show it, while gamma.TXT counts despite
    // its capitals.
    WriteFile(dir / "start/BkupSet/other.lst", "not a set");
    QStringList rows, calls;
    OnNextModal([&](QWidget* sets) {
        EXPECT_EQ(sets->windowTitle(), "Backup sets");
        auto* grid = sets->findChild<shell::FlexGrid*>("MSFlexGrid1");
        for (int r = 1; r < grid->Rows(); ++r) rows << grid->TextMatrix(r, 0) + " | " + grid->TextMatrix(r, 2);
        auto click = [grid](int row) {
            // TextMatrix counts the header as row 0, while the model starts at the first set, so
            // one is taken off.
            const QModelIndex index = grid->model()->index(row - 1, 0);
            grid->setCurrentIndex(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        };
        click(2);   // beta.txt
        sets->findChild<QPushButton*>("cmdViewBackupSet")->click();
        sets->findChild<QPushButton*>("cmdDeleteBackupSet")->click();
        QStringList left;
        for (int r = 1; r < grid->Rows(); ++r) left << grid->TextMatrix(r, 0);
        EXPECT_EQ(left, (QStringList{"alpha.txt", "gamma.TXT"}));
        // With beta's row gone, gamma is row 2. Its file vanishes behind the window's back, so the
        // click on it yields the one error expected below, and the window stays usable for alpha.
        QFile::remove(Q(dir / "start/BkupSet/gamma.TXT"));
        click(2);   // gone meanwhile
        click(1);
        sets->findChild<QPushButton*>("cmdSelectSet")->click();
    });
    window->findChild<QPushButton*>("cmdBackupSet")->click();
    EXPECT_EQ(rows, (QStringList{"alpha.txt | alpha notes", "beta.txt | No notes available", "gamma.TXT | gamma"}));
    EXPECT_EQ(shell->Calls, (QStringList{"view " + Q(dir / "start/BkupSet/beta.txt"),
                                         "trash " + Q(dir / "start/BkupSet/beta.txt")}));
    EXPECT_EQ(dialogs->Errors, QStringList{"File not found"});
    // The chosen set replaces the two entries that were listed before; it isn't added to them.
    EXPECT_EQ(Listed(), (QStringList{"\talpha notes", "/data/   (Directory only)", "/home/x.txt"}));
    EXPECT_EQ(Panel(), "Retrieved " + Q(dir / "start/BkupSet/alpha.txt"));
}

TEST_F(BackupSetWindow, ASetThatDoesNotFitLeavesTheOldOneAsItWas) {
    SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "needs a tmpfs of its own";
    const std::string old = "\told notes\r\n/home/x.txt\r\n";
    WriteFile(disk / "weekly.txt", old);
    // Measured after the old set is written, the filler leaves about 8 KB. The 400 entries below
    // take about 110 bytes each with their line ends, some 44 KB, so the save has to run out of
    // space.
    WriteFile(disk / "filler", std::string(static_cast<size_t>(disk.FreeBytes() - 8192), 'f'));
    for (int i = 0; i < 400; ++i) list->addItem("/data/" + QString(100, QChar('a' + i % 26)) + QString::number(i));

    dialogs->Chosen = {Q(disk / "weekly.txt")};
    OnNextModal([](QWidget* window) { window->findChild<QPushButton*>("cmdExit")->click(); });
    window->findChild<QPushButton*>("cmdSaveZipContents")->click();

    EXPECT_EQ(ReadFile(disk / "weekly.txt"), old);
    EXPECT_EQ(dialogs->Errors, QStringList{"The backup set could not be saved as " + Q(disk / "weekly.txt")});
    EXPECT_NE(Panel(), "Saved as " + Q(disk / "weekly.txt"));
    // Hidden files are listed too, so a half-written temporary file left by the failed save would
    // show up here.
    EXPECT_EQ(QDir(Q(disk.Path())).entryList(QDir::Files | QDir::Hidden), (QStringList{"filler", "weekly.txt"}));
}
