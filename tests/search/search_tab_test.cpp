/*
 * Works the Search tab the way a user does: boxes are clicked, fields filled, cmdFindFiles pressed
 * and the rows read from MSFlexGrid1. The fixture builds a small tree, opens the main window on a
 * configuration of its own and then enters the tree as the only fixed drive. Search() keeps the
 * event loop going until the run is over, so a test is a chain of Check, Type, Search and Reset.
 * Box states are also stored in the settings, which some tests read back or hand to a second
 * window. Further tests deal with cancelling, leaving during a run, refused input, window places
 * and the hand-over to the Merge tab.
 */
#include "flex_grid.h"
#include "failure_print.h"
#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "plain_set_files.h"
#include "qt_print.h"
#include "scripted_dialogs.h"
#include "search_tab.h"
#include "stamina.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// The result of utimensat isn't checked: if it failed, old.txt would keep today's date and the
// search by date would miss it.
void Stamp(const std::string& path, const QDateTime& when) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {when.toSecsSinceEpoch(), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class SearchTabWindow : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string disk = dir / "disk";
        QDir().mkpath(Q(disk + "/sub"));
        WriteFile(disk + "/big.bin", std::string(2000, 'b'));
        // Exactly the size the first test asks for, to show that the limit itself isn't included.
        WriteFile(disk + "/exact.bin", std::string(1000, 'e'));
        WriteFile(disk + "/small.txt", "small");
        WriteFile(disk + "/sub/notes.TXT", "Some Hello World text");
        WriteFile(disk + "/README", "no dot");
        WriteFile(disk + "/old.txt", "old");
        Stamp(disk + "/old.txt", QDateTime(QDate(2001, 5, 6), QTime(10, 0)));
        WriteFile(dir / "original.dat", RandomBytes(300, 4));
        // The 300 bytes are split into 200 and 100, each behind a 512-byte header, as set.001 and
        // set.002.
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 200, i, dir / "original.dat", disk + "/set"), stamina::Failure{});
        // Two files that only look like first pieces: one too short for a header, one long enough
        // but without one.
        WriteFile(disk + "/tiny.001", "tiny");
        WriteFile(disk + "/fake.001", std::string(400, 'f'));
        // Another tool's set: clip.mkv.001 and .002, no headers.
        WriteFile(dir / "clip.mkv", RandomBytes(1800, 6));
        // Cut into 1000 and 800 bytes, and put in the subfolder so that finding it needs the walk
        // to go down.
        EXPECT_EQ(SplitPlain(dir / "clip.mkv", 1000, disk + "/sub/clip.mkv"), 2);
        WriteFile(disk + "/sub/report.txt", "report");
        EXPECT_EQ(RunProgram({"zip", "-q", "-j", disk + "/archive.zip", disk + "/sub/report.txt"}), 0);
        WriteFile(disk + "/setup.EXE", "MZ not an archive");
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        MainWindow main = OpenMainWindow();
        window = std::move(main.Window);
        // The test folder is the only fixed drive.
        window->Context().DriveTable = {{Q(disk + "/"), '3'}};
        // The piece size from which the grid's second column is worked out.
        window->Context().AppliedPieceSize = 1000;
        tab = static_cast<search::SearchTab*>(window->Page(shell::frmVantrel::Search));
        // Called after the table is replaced, so that the tab's drive list shows the test folder.
        tab->DrivesKnown();
        Find<QTabWidget>("SSTab1")->setCurrentIndex(shell::frmVantrel::Search);
        // Starts the tests with no criterion chosen, however the window came up.
        for (const char* box :
             {"SSOption5", "SSOption6", "SSOption67", "SSOption7", "SSOption8", "SSOption9", "SSOption66"})
            Find<QCheckBox>(box)->setChecked(false);
    }
    void TearDown() override {
        // The window goes before the configuration it was opened with.
        window.reset();
        own.reset();
    }
    template <typename T>
    T* Find(const char* name) {
        return FindChild<T>(window.get(), name);
    }
    // A real click, so the tab's own reactions run: other boxes are cleared and the state is
    // stored. It toggles, so a second call clears the box again.
    void Check(const char* box) { Find<QCheckBox>(box)->click(); }
    // setText doesn't emit textEdited, so reactions to a user's typing don't run here; a test that
    // wants them emits the signal itself.
    void Type(const char* field, const QString& text) { Find<QLineEdit>(field)->setText(text); }
    // Starts and waits for the end; the names found, sorted.
    QStringList Search() {
        Find<QPushButton>("cmdFindFiles")->click();
        // The loop runs for at least 20 ms, so that a run just being started isn't taken for
        // finished, and gives up after 20 seconds.
        QElapsedTimer waited;
        waited.start();
        while ((tab->Running() || waited.elapsed() < 20) && waited.elapsed() < 20000) QApplication::processEvents();
        EXPECT_FALSE(tab->Running());
        auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
        QStringList names;
        // Starts below the header row and keeps only the file name, so tests needn't spell out the
        // temporary folder.
        for (int r = 1; r < grid->Rows(); ++r) names << QFileInfo(grid->TextMatrix(r, 0)).fileName();
        names.sort();
        // Checked on each search: the label has to agree with the rows in the grid.
        EXPECT_EQ(Find<QLabel>("Lab4")->text(), "Files found: " + QString::number(names.size()));
        return names;
    }
    // Clicks only the boxes that are checked, since a click on a clear one would set it. Check1
    // isn't among them, so "match case" stays as a test left it.
    void Reset() {
        for (const char* box :
             {"SSOption5", "SSOption6", "SSOption67", "SSOption7", "SSOption8", "SSOption9", "SSOption66"})
            if (Find<QCheckBox>(box)->isChecked()) Check(box);
    }

    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    search::SearchTab* tab = nullptr;
};

}  // namespace

TEST_F(SearchTabWindow, EachCriterionFindsItsFiles) {
    Check("SSOption5");
    Type("txtFindSize", "1000");
    EXPECT_EQ(Search(), QStringList{"big.bin"}) << "a file of exactly 1000 bytes is not found";
    auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
    // 2000 bytes at 488 to a piece come to a little over 4, so 5 pieces.
    EXPECT_EQ(grid->TextMatrix(1, 1), "5") << "pieces of 1000 bytes carry 488 of them each";
    EXPECT_EQ(grid->TextMatrix(1, 2), "2,000");
    EXPECT_EQ(grid->TextMatrix(1, 7), "2000");

    Reset();
    Check("SSOption8");
    Type("txtFindFP", "*.txt");
    // In the second field "*.*" is left out. If it counted, big.bin and the other names with a dot
    // would be found as well.
    Type("txtFindFP1", "*.*");
    Type("txtFindFP2", "");
    EXPECT_EQ(Search(), (QStringList{"notes.TXT", "old.txt", "report.txt", "small.txt"}));
    Type("txtFindFP", "*.*");
    EXPECT_FALSE(Search().contains("README")) << "*.* needs a dot";
    Type("txtFindFP", "READ??");
    Type("txtFindFP1", "s[!a-m]*.bin");
    EXPECT_EQ(Search(), QStringList{"README"});

    Reset();
    Check("SSOption7");
    Type("txtFileExtension", "hello world");
    EXPECT_EQ(Search(), QStringList{"notes.TXT"});
    // From here on case counts: "hello world" no longer fits the file's "Hello World".
    Check("Check1");
    EXPECT_EQ(Search(), QStringList{}) << "match case";
    Type("txtFileExtension", "Hello World");
    EXPECT_EQ(Search(), QStringList{"notes.TXT"});

    Reset();
    Check("SSOption9");
    // Typed after the click on SSOption9, because that click fills in a date itself.
    Type("txtDateStart", "05/06/2001");
    Type("txtDateEnd", "05/06/2001");
    EXPECT_EQ(Search(), QStringList{"old.txt"}) << "the same start and end day";

    Reset();
    Check("SSOption6");
    EXPECT_EQ(Search(), QStringList{"set.001"}) << "not a piece under 256 bytes, not one without a header";
    EXPECT_EQ(grid->TextMatrix(1, 1), "") << "no piece count for a split set";

    Reset();
    Check("SSOption66");
    // The pattern is for names inside the archive; report.txt is the member that fits.
    Type("txtFindFPZipFiles", "rep*.txt");
    EXPECT_EQ(Search(), QStringList{"archive.zip"}) << "an .EXE that is no archive is not listed";
}

TEST_F(SearchTabWindow, CancelKeepsTheRowsFoundAndASecondStartIsRefused) {
    // Enough matching files that the cancel comes well before the end.
    for (int i = 0; i < 3000; ++i) WriteFile(dir / ("disk/many" + std::to_string(i) + ".log"), "x");
    Check("SSOption8");
    Type("txtFindFP", "many*.log");
    auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
    int loads = 0;
    // Runs inside the insert itself, so it acts while the search is going on. It acts only when
    // exactly five rows are there, which relies on the first rows coming one at a time.
    QObject::connect(grid->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (grid->Rows() - 1 != 5) return;
        Find<QPushButton>("cmdFindFiles")->click();   // refused while the run lasts
        // Counts the progress windows on screen before cancelling. A second run, if it were let
        // through by the click above, would show here as another one.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmLoad" && w->isVisible()) {
                ++loads;
                w->findChild<QPushButton*>("cmdCancel")->click();
            }
    });
    // The filter runs on beside the window for a moment after the cancel; what it found
    // until then is kept.
    const qsizetype found = Search().size();
    // Five rows were already in the grid when Cancel was pressed, and none of them may be taken
    // away.
    EXPECT_GE(found, 5);
    EXPECT_LT(found, 3000) << "stopped before the end of the folder";
    EXPECT_EQ(loads, 1) << "one progress window, one run";
}

TEST_F(SearchTabWindow, ChecksBeforeTheSearch) {
    auto scripted = std::make_unique<ScriptedDialogs>(window->Context(), window.get());
    // Taken before the move: the window owns the dialogs from the next line on, and the test keeps
    // this reference to read their errors.
    ScriptedDialogs& dialogs = *scripted;
    window->SetDialogs(std::move(scripted));
    // Clears the list first, so the text returned belongs to this click. It is empty if no error
    // was shown.
    auto start = [&] {
        dialogs.Errors.clear();
        Find<QPushButton>("cmdFindFiles")->click();
        return dialogs.Errors.value(0);
    };
    // The fixture has cleared the boxes, so nothing is chosen yet.
    EXPECT_EQ(start(), "Please select option");
    Check("SSOption5");
    Type("txtFindSize", "");
    EXPECT_EQ(start(), "Please enter size");
    Reset();
    Check("SSOption7");
    Type("txtFileExtension", "");
    EXPECT_EQ(start(), "Please enter the text to find");
    Reset();
    Check("SSOption8");
    Type("txtFindFP", "");
    EXPECT_EQ(start(), "Please enter file pattern(s)");
    Reset();
    Check("SSOption9");
    // The date is a day before the earliest one allowed, and the blanks around it show the
    // trimming.
    Type("txtDateStart", " 12/31/1979 ");
    EXPECT_EQ(start(), "Start date invalid - format is mm/dd/yyyy");
    EXPECT_EQ(Find<QLineEdit>("txtDateStart")->text(), "12/31/1979") << "trimmed and written back";
    Type("txtDateStart", "01/02/2004");
    // Shaped like a date, but there is no month 13.
    Type("txtDateEnd", "13/13/2004");
    EXPECT_EQ(start(), "End date invalid - format is mm/dd/yyyy");
    // Valid on its own, but one day before the start date typed above.
    Type("txtDateEnd", "01/01/2004");
    EXPECT_EQ(start(), "End date prior to start date");
    Reset();
    Check("SSOption66");
    // Allowed as a file pattern, but not as a pattern for names inside archives.
    Type("txtFindFPZipFiles", "*.*");
    EXPECT_EQ(start(), "Please enter file name pattern example: 'r*.txt'");
    EXPECT_FALSE(tab->Running());
}

TEST_F(SearchTabWindow, ExclusionsSettingsAndDrives) {
    // These three may be checked together; the click on SSOption6 below clears them.
    Check("SSOption7");
    Check("SSOption8");
    Check("SSOption9");
    EXPECT_FALSE(Find<QLineEdit>("txtDateStart")->text().isEmpty()) << "today's date";
    Check("SSOption6");
    for (const char* box : {"SSOption5", "SSOption7", "SSOption8", "SSOption9", "SSOption66"})
        EXPECT_FALSE(Find<QCheckBox>(box)->isChecked()) << box;
    // Clearing the date box also empties its field, which held today's date a moment ago.
    EXPECT_EQ(Find<QLineEdit>("txtDateStart")->text(), "");
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    // The key names don't follow one scheme: SSOption6 is stored as Option6, but SSOption8 under
    // its full name.
    EXPECT_EQ(ini.value("Settings/Option6").toString(), "1");
    EXPECT_EQ(ini.value("Settings/Option7").toString(), "0");
    EXPECT_EQ(ini.value("Settings/SSOption8").toString(), "0");
    Type("txtFindSize", "12ab");
    // Sent by hand to play the user's typing; the tab answers by emptying a field that isn't a
    // number.
    emit Find<QLineEdit>("txtFindSize")->textEdited("12ab");
    EXPECT_EQ(Find<QLineEdit>("txtFindSize")->text(), "");

    auto* drives = Find<QListWidget>("List1");
    ASSERT_EQ(drives->count(), 1);
    EXPECT_TRUE(drives->item(0)->text().startsWith(Q(dir / "disk/") + "    ("));
    // Unchecking stores the selection at once, here an empty one.
    drives->item(0)->setCheckState(Qt::Unchecked);
    QSettings after(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(after.value("Settings/SelDrives").toString(), "");
    // SSOption6 is still checked, so set.001 would be found if the drive were searched.
    EXPECT_EQ(Search(), QStringList{}) << "no drive checked finds nothing";
}

TEST_F(SearchTabWindow, HeaderClicksSortNumericallyAndFlip) {
    // Sorted as text, descending, "999" would stand above "2,000"; only a sort by number puts it
    // last.
    WriteFile(dir / "disk/n999.bin", std::string(999, 'n'));
    Check("SSOption8");
    Type("txtFindFP", "*.bin");
    Search();
    auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
    auto sizes = [grid] {
        QStringList cells;
        // Reads the bare numbers in column 7, though the header clicked is that of column 2.
        for (int r = 1; r < grid->Rows(); ++r) cells << grid->TextMatrix(r, 7);
        return cells;
    };
    emit grid->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(sizes(), (QStringList{"2000", "1000", "999"})) << "first click: descending";
    emit grid->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(sizes(), (QStringList{"999", "1000", "2000"})) << "1,000 after 999";
}

// Exit while the walk goes on: the search stops as its Cancel stops it, and only then
// does the window close.
TEST_F(SearchTabWindow, ExitDuringTheSearchStopsItAndThenCloses) {
    Check("SSOption8");
    Type("txtFindFP", "*.*");
    Find<QPushButton>("cmdFindFiles")->click();
    // If the run were not under way here, the rest of the test would prove nothing.
    ASSERT_TRUE(tab->Running());
    // Has to be set up before the click, as the question opens while the click is being handled.
    testing_support::AnswerNextModal("Yes");
    Find<QPushButton>("cmdExit")->click();
    // Checked before any further events are run from here, so the run has had no chance to finish
    // in between.
    EXPECT_TRUE(window->isVisible()) << "the window waits for the run to stop";
    // Waits for both, the end of the run and the closing of the window, for 20 seconds at most.
    QElapsedTimer waited;
    waited.start();
    while ((tab->Running() || window->isVisible()) && waited.elapsed() < 20000) QApplication::processEvents();
    EXPECT_FALSE(tab->Running());
    EXPECT_EQ(Find<QLabel>("Lab4")->text(), "Files found: 0") << "stopped before the walk";
    EXPECT_FALSE(window->isVisible()) << "closed once the run had stopped";
}

TEST_F(SearchTabWindow, MatchCaseOffFoldsLettersBeyondAscii) {
    // The text differs from the search only in case, and the "Ü" lies outside ASCII, so folding A
    // to Z alone would miss it.
    WriteFile(dir / "disk/card.txt", "Herzliche GRÜSSE AUS Köln");
    Check("SSOption7");
    Type("txtFileExtension", "grüsse aus");
    EXPECT_EQ(Search(), QStringList{"card.txt"});
    // With case on, only the spelling used in the file is found.
    Check("Check1");
    EXPECT_EQ(Search(), QStringList{}) << "match case";
    Type("txtFileExtension", "GRÜSSE AUS");
    EXPECT_EQ(Search(), QStringList{"card.txt"});
}

// The size box takes any 32-bit number; a negative one is a number like any other,
// and every file, an empty one too, is larger.
TEST_F(SearchTabWindow, NegativeSizeFindsEveryFile) {
    WriteFile(dir / "disk/empty.dat", "");
    QStringList every;
    // The expected names are read from the disk, so files later added to the fixture are included
    // without a change here. Hidden ones are asked for too.
    for (QDirIterator it(Q(dir / "disk"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        every << QFileInfo(it.next()).fileName();
    every.sort();
    Check("SSOption5");
    // -1 and the smallest 32-bit number: an empty file has 0 bytes, and 0 is greater than both.
    for (const char* size : {"-1", "-2147483648"}) {
        Type("txtFindSize", size);
        EXPECT_EQ(Search(), every) << size;
    }
    // The other side of the limit: 0 is not greater than 0, so the empty file drops out.
    Type("txtFindSize", "0");
    EXPECT_FALSE(Search().contains("empty.dat")) << "greater than 0 only";
}

// The grid's cells are the row's own: a name with a tab or a newline stays whole in
// the first column, and the size cells stay in theirs.
TEST_F(SearchTabWindow, NamesWithTabsStayInTheirCell) {
    WriteFile(dir / "disk/tab\tname.bin", std::string(1500, 't'));
    WriteFile(dir / "disk/line\nname.bin", std::string(1600, 'l'));
    Check("SSOption5");
    // Leaves the two new files and big.bin; exact.bin has only 1000 bytes.
    Type("txtFindSize", "1400");
    EXPECT_EQ(Search(), (QStringList{"big.bin", "line\nname.bin", "tab\tname.bin"}));
    auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
    // Read in the grid's order, unlike the names from Search(), so that entries at the same place
    // in both lists come from the same row.
    QStringList paths, sizes;
    for (int r = 1; r < grid->Rows(); ++r) {
        paths << grid->TextMatrix(r, 0);
        sizes << grid->TextMatrix(r, 7);
    }
    EXPECT_EQ(paths, (QStringList{Q(dir / "disk/big.bin"), Q(dir / "disk/line\nname.bin"),
                                  Q(dir / "disk/tab\tname.bin")}));
    // A name broken at its tab or newline would push other text into column 7.
    EXPECT_EQ(sizes, (QStringList{"2000", "1600", "1500"}));
}

TEST_F(SearchTabWindow, SizeColumnShowsTheLargestSizeWhole) {
    // A sparse file of 1 TiB less a byte: thirteen digits and four separators.
    const std::string huge = dir / "disk/huge.img";
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing data, so the disk needs next to no room. 2^40 - 1 is
    // 1,099,511,627,775.
    ASSERT_EQ(::ftruncate(fd, (int64_t{1} << 40) - 1), 0);
    ::close(fd);
    Check("SSOption5");
    // Higher than the size of the fixture's own files, so the huge one is alone in the grid and
    // sits in row 1.
    Type("txtFindSize", "100000");
    ASSERT_EQ(Search(), QStringList{"huge.img"});
    auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
    const QString size = grid->TextMatrix(1, 2);
    // Counts digits only, so it holds whichever separator the size is written with.
    EXPECT_EQ(size.count(QRegularExpression("\\d")), 13) << size.toStdString();
    // The item view keeps the focus margin and one pixel free each side of a text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    // The column needs the text's own width and the margin on both sides; if it were narrower, the
    // number would be cut.
    EXPECT_GE(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(size) + 2 * margin);
    EXPECT_GE(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(grid->TextMatrix(0, 2)))
        << "never narrower than its header";
}

// Both are centred once their layouts have grown them: the main window at its first
// start on the screen's free area, the progress window on the main window.
TEST_F(SearchTabWindow, MainWindowAndProgressWindowAreCentred) {
    // The distance between the two centres. Up to 2 pixels in all are let through, because halving
    // odd widths and heights rounds.
    const QPoint screenOff = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    EXPECT_LE(screenOff.manhattanLength(), 2) << screenOff.x() << "," << screenOff.y();
    Check("SSOption5");
    Type("txtFindSize", "1000");
    Find<QPushButton>("cmdFindFiles")->click();
    // Looked up right after the click, before any events are run here, so the short search can't
    // have ended yet.
    auto* progress = window->findChild<QWidget*>("frmLoad");
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    const QPoint off = progress->frameGeometry().center() - window->frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    // Lets the run finish, so that TearDown doesn't take the window away in the middle of it.
    QElapsedTimer waited;
    waited.start();
    while (tab->Running() && waited.elapsed() < 20000) QApplication::processEvents();
}

// Every field of "Volume Statistics" shows its whole value, for each drive picked.
TEST_F(SearchTabWindow, VolumeStatisticsFieldsShowTheirWholeValues) {
    // Two drives, so that the fields are also checked after a change from one drive to the other.
    window->Context().DriveTable = {{"/", '3'}, {Q(dir / "disk/"), '3'}};
    int checked = 0;
    // Set up before cmdDrives is clicked: the window is modal, and that click returns only when it
    // has been closed.
    OnNextModal([&](QWidget* statistics) {
        auto* drives = statistics->findChild<QComboBox*>("Drive1");
        for (int d = 0; d < drives->count(); ++d) {
            drives->setCurrentIndex(d);
            // setCurrentIndex alone doesn't emit activated, which a user's choice would.
            emit drives->activated(d);
            // Gives the fields time to take their new texts and widths before they are measured.
            QApplication::processEvents();
            for (auto* field : statistics->findChildren<QLineEdit*>()) {
                if (!field->objectName().startsWith("txtField") || field->text().isEmpty()) continue;
                // A line edit's own hint is 17 "x" plus its margins and frame.
                const QFontMetrics metrics = field->fontMetrics();
                // What is left of the hint is margins and frame: with an "x" 7 pixels wide and a
                // hint of 131, 131 - 119 leaves 12.
                const int framing = field->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
                EXPECT_GE(field->width(), metrics.horizontalAdvance(field->text()) + framing)
                    << field->objectName().toStdString() << ": " << field->text().toStdString();
                ++checked;
            }
        }
        // Closes the modal window; without this the click that opened it would never return.
        statistics->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdDrives")->click();
    // Makes sure fields were really measured, as the loop would also pass if it found none.
    EXPECT_GE(checked, 10);
}

// Each criterion box keeps its own key: a click stores it, the next window starts
// from it.
TEST_F(SearchTabWindow, EachCriterionBoxKeepsItsOwnSetting) {
    // Pairs each box with its key, since the key can't be derived from the name: Check1 is kept as
    // Option7T and SSOption66 as FindPatZ.
    const std::pair<const char*, const char*> boxes[] = {{"SSOption5", "Option5"},   {"SSOption6", "Option6"},
                                                         {"SSOption67", "Option67"},                                                         {"SSOption7", "Option7"},   {"Check1", "Option7T"},
                                                         {"SSOption8", "SSOption8"}, {"SSOption9", "SSOption9"},
                                                         {"SSOption66", "FindPatZ"}};
    auto& settings = *window->Context().Settings;
    for (const auto& [box, key] : boxes) {
        SCOPED_TRACE(box);
        // Two clicks, so that both the set and the cleared state are seen being stored. The
        // expected value is read from the box after the click.
        for (int click = 0; click < 2; ++click) {
            Check(box);
            EXPECT_EQ(settings.ReadSetting("Settings", key, "missing"), Find<QCheckBox>(box)->isChecked() ? "1" : "0");
        }
    }
    // Writes a known state straight into the settings: first everything off, then three boxes on
    // that don't clear one another.
    for (const auto& [box, key] : boxes) settings.WriteSetting("Settings", key, "0");
    for (const char* key : {"SSOption8", "FindPatZ", "Option7T"}) settings.WriteSetting("Settings", key, "1");
    // The next window has to find these values, so they are written out first.
    settings.Sync();
    // The old window is gone before the new one opens on the same configuration. tab was taken
    // from the old one, so it must not be used from here on.
    window.reset();
    window = OpenMainWindow().Window;
    for (const auto& [box, key] : boxes) {
        // The boxes that belong to the three keys written as "1" above.
        const bool on = QString(box) == "SSOption8" || QString(box) == "SSOption66" || QString(box) == "Check1";
        EXPECT_EQ(Find<QCheckBox>(box)->isChecked(), on) << box;
    }
}

// "Other split sets" finds the first piece of other tools' plain sets, and only those;
// with "Files split with Vantrel" checked too, both kinds. Its row hands the piece to
// the Merge tab.
TEST_F(SearchTabWindow, OtherSplitSetsFindsPlainSets) {
    Check("SSOption67");
    EXPECT_EQ(Search(), QStringList{"clip.mkv.001"}) << "not one of ours, not one without a second piece";
    auto* grid = Find<shell::FlexGrid>("MSFlexGrid1");
    EXPECT_EQ(grid->TextMatrix(1, 1), "") << "no piece count for a split set";
    Check("SSOption6");
    EXPECT_TRUE(Find<QCheckBox>("SSOption67")->isChecked()) << "the two set boxes go together";
    EXPECT_EQ(Search(), (QStringList{"clip.mkv.001", "set.001"}));
    // The box is checked, so this click clears it, and only our own sets are left.
    Check("SSOption67");
    EXPECT_EQ(Search(), QStringList{"set.001"});

    // Starts again with the plain set alone, so that it is the first row of the grid, model row 0.
    Reset();
    Check("SSOption67");
    Search();
    auto* menu = Find<QMenu>("mnuResults");
    const QModelIndex index = grid->model()->index(0, 0);
    grid->setCurrentIndex(index);
    emit grid->clicked(index);
    QStringList items;
    for (QAction* a : menu->actions())
        if (a->isVisible()) items << a->text();
    // Closes the menu that the click opened; its actions can still be triggered.
    menu->hide();
    EXPECT_TRUE(items.contains("Select for merge operaton"));
    EXPECT_FALSE(items.contains("View header information")) << "a plain piece has no header to show";
    for (QAction* a : menu->actions())
        if (a->text() == "Select for merge operaton") a->trigger();
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->currentIndex(), shell::frmVantrel::Merge);
    // The Merge tab gets the full path of the first piece, subfolder included.
    EXPECT_EQ(Find<QLineEdit>("txtFileMerge")->text(), Q(dir / "disk/sub/clip.mkv.001"));
}

// The new box clears, and is cleared by, the boxes "Files split with Vantrel" clears;
// each clearing is stored.
TEST_F(SearchTabWindow, OtherSplitSetsExcludesWhatTheSetBoxExcludes) {
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    for (const char* other : {"SSOption5", "SSOption7", "SSOption8", "SSOption9", "SSOption66"}) {
        SCOPED_TRACE(other);
        Check(other);
        // First direction: a click on the set box clears the other criterion and moves the focus
        // to the size field.
        Check("SSOption67");
        EXPECT_FALSE(Find<QCheckBox>(other)->isChecked());
        EXPECT_EQ(window->focusWidget(), Find<QLineEdit>("txtFindSize"));
        // Makes ini take in what the window has stored since it was last read.
        ini.sync();
        EXPECT_EQ(ini.value("Settings/Option67").toString(), "1");
        // Second direction: the other criterion clears the set box, and the cleared state is
        // stored as "0".
        Check(other);
        EXPECT_FALSE(Find<QCheckBox>("SSOption67")->isChecked());
        ini.sync();
        EXPECT_EQ(ini.value("Settings/Option67").toString(), "0");
        // The other box is still checked at this point; it is cleared so that the next round
        // starts with none.
        Reset();
    }
    auto* box = Find<QCheckBox>("SSOption67");
    EXPECT_EQ(box->text(), "Other split sets");
    EXPECT_GT(box->y(), Find<QCheckBox>("SSOption6")->y()) << "under the box for our own sets";
}
