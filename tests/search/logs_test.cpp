/*
 * Drives the Logs tab of a real main window over a temporary History folder and an index kept in
 * an INI file. The fixture writes both before it opens the window, so the rows in MSFlexGrid2 come
 * from the load at start-up. Tests then click cells and buttons and read the result from the grid,
 * the status label Lab11, the calls kept by the RecordingShell and the INI file itself. Grid rows
 * count from 1 because row 0 is the header.
 */
#include "flex_grid.h"
#include "vantrel_main_window.h"
#include "history.h"
#include "own_config.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>

using namespace testing_support;

namespace {

class LogsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(Q(dir / "start/History"));
        // These names are neither in sorted order nor in the order of the index below, so the
        // sorted grid can't come about by chance.
        for (const char* name : {"H0301140506S.TXT", "H0102030405M.TXT", "H1231235959Z.TXT"})
            WriteFile(dir / ("start/History/" + std::string(name)), "history");
        WriteFile(dir / "secret.TXT", "outside the history folder");
        QDir().mkpath(Q(dir / "config/VTRLCFG"));
        QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
        const QString notes = shell::NotesIndexText("first line\nsecond line");
        // An entry is file name, title and notes, divided by tabs.
        ini.setValue("History/File1", "H0301140506S.TXT\tmovie.mkv\t" + notes);
        ini.setValue("History/File2", "##");
        // No such log is written above, so this slot has to be freed at start-up.
        ini.setValue("History/File3", "H0404040404U.TXT\tgone.zip\t" + shell::NotesIndexText(QString(150, 'n')));
        // From start/History this leads to secret.TXT, which does exist, so a plain test for
        // existence would let it in.
        ini.setValue("History/File4", "../../secret.TXT\tevil\t" + shell::NotesIndexText("x"));
        ini.setValue("History/File5", "H0102030405M.TXT\tbook.pdf\t" + shell::NotesIndexText("x"));
        // File6 is missing on purpose of the check: a gap in the numbering must not end the load.
        // The 150 characters of notes are more than the 100 a cell shows.
        ini.setValue("History/File7", "H1231235959Z.TXT\tarchive.zip\t" + shell::NotesIndexText(QString(150, 'z')));
        // Puts the entries on disk while ini is still in scope, before the window reads them.
        ini.sync();
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow();
        window = std::move(main.Window);
        shell = main.Shell;
        window->findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Logs);
        grid = window->findChild<shell::FlexGrid*>("MSFlexGrid2");
    }
    void TearDown() override {
        // The window goes first, while its configuration and folder are still in place.
        window.reset();
        own.reset();
    }
    QStringList Column(int col) {
        QStringList cells;
        for (int r = 1; r < grid->Rows(); ++r) cells << grid->TextMatrix(r, col);
        return cells;
    }
    // Takes a grid row, header included, so row 2 is model row 1. visualRect gives viewport
    // coordinates, which is why the click is sent to the viewport.
    void Click(int row, int col) {
        const QModelIndex index = grid->model()->index(row - 1, col);
        grid->setCurrentIndex(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(name); }

    // Declared first and so destroyed last, after the members that use paths below it.
    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    RecordingShell* shell = nullptr;
    shell::FlexGrid* grid = nullptr;
};

}  // namespace

TEST_F(LogsWindow, RefreshShowsTheFilesThatExistAndFreesTheRest) {
    // Filled at start-up from the index: sorted by name, numbered.
    EXPECT_EQ(Column(0), (QStringList{"H0102030405M.TXT", "H0301140506S.TXT", "H1231235959Z.TXT"}));
    EXPECT_EQ(Column(3), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(1), (QStringList{"book.pdf", "movie.mkv", "archive.zip"}));
    // The 22 characters of the joined notes are padded with 78 blanks to 100.
    EXPECT_EQ(Column(2)[1], QString("first line second line").leftJustified(100)) << "notes on one line";
    EXPECT_EQ(Column(2)[2], QString(100, 'z')) << "cut to 100";
    EXPECT_EQ(Column(2)[0], QString("Notes not available").leftJustified(100));
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("History/File2").toString(), "") << "## is stored as empty";
    EXPECT_EQ(ini.value("History/File3").toString(), "") << "a gone file frees its slot";
    EXPECT_EQ(ini.value("History/File4").toString(), "") << "a name outside the folder counts as gone";
    EXPECT_TRUE(ini.value("History/File1").toString().startsWith("H0301140506S.TXT\t"));
    EXPECT_FALSE(Button("cmdViewHistory")->isEnabled());
    EXPECT_FALSE(Button("cmdDeleteHistory")->isEnabled());
    EXPECT_TRUE(QFile::exists(Q(dir / "secret.TXT")));
}

TEST_F(LogsWindow, ClickViewAndDelete) {
    Click(2, 0);
    EXPECT_TRUE(Button("cmdViewHistory")->isEnabled());
    Button("cmdViewHistory")->click();
    EXPECT_EQ(shell->Calls, QStringList{"view " + Q(dir / "start/History/H0301140506S.TXT")});

    // The same row as before, but its notes column.
    Click(2, 2);
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "File not found") << "a notes cell is no file name";
    // Clears the label, so that the next check can only see a new message.
    window->SetStatus("");
    grid->SetTextMatrix(1, 1, "doc.pdf");
    Click(1, 1);   // shorter than 8 characters: nothing happens
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "");
    grid->SetTextMatrix(1, 1, "book.pdf");
    Click(1, 1);   // 8 characters are taken as a file name
    EXPECT_EQ(window->findChild<QLabel*>("Lab11")->text(), "File not found");
    window->SetStatus("");

    // Sorted by notes, a delete puts the rows back into file-name order.
    emit grid->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(Column(0)[0], "H1231235959Z.TXT") << "first click: descending";
    // The sort has moved the rows, so the row is looked up by name; 1 is added for the header.
    const int row = static_cast<int>(Column(0).indexOf("H0301140506S.TXT")) + 1;
    Click(row, 0);
    shell->Calls.clear();
    Button("cmdDeleteHistory")->click();
    EXPECT_EQ(shell->Calls, QStringList{"trash " + Q(dir / "start/History/H0301140506S.TXT")});
    EXPECT_EQ(Column(0), (QStringList{"H0102030405M.TXT", "H1231235959Z.TXT"}));

    // A delete the user declines keeps the row.
    shell->TrashAnswer = false;
    Click(1, 0);
    Button("cmdDeleteHistory")->click();
    EXPECT_EQ(Column(0).size(), 2);

    // File1 is checked only after this refresh; nothing is claimed about its slot between the
    // delete and here.
    Button("cmdLoadHistory")->click();
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("History/File1").toString(), "") << "the deleted file's slot is freed at the refresh";
}

// With no History folder or index written, a row count of 1 means the header alone.
TEST(LogsEmpty, OnlyTheHeader) {
    TempDir dir;
    OwnConfigAndFolder own(Q(dir / "config"), Q(dir / "start"));
    const MainWindow main = OpenMainWindow();
    EXPECT_EQ(main.Window->findChild<shell::FlexGrid*>("MSFlexGrid2")->Rows(), 1);
}
