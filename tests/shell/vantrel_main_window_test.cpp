/*
 * Drives the real main window through its buttons, tabs, menus and shortcuts, each test in a
 * temporary folder with its own settings. The fixture builds the window and hands it a
 * RecordingShell, so requests to open or view files are noted in Calls. BeginRun returns a guard:
 * while it lives the tabs are disabled and quitting has to wait, and resetting it ends the run.
 * Questions and dialogs are answered by handlers that must be set before the action that opens
 * them. Delayed effects, such as closing after a run, show only once events are processed.
 */
#include "vantrel_main_window.h"
#include "dark_palette.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "test_files.h"
#include "piece_progress_window.h"
#include "splash_window.h"
#include "status_line.h"
#include "warning_colour.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

using namespace shell;
using testing_support::RecordingShell;
using testing_support::TempDir;

namespace {

// A tab page that counts the calls the main window makes to it, so a test can tell which page
// heard of a switch, a reset or a disabled Start.
class RecordingTab : public TabPage {
public:
    RecordingTab() : field(new QLineEdit(this)) {}
    void Activated() override { ++Activations; }
    QWidget* MainField() override { return field; }
    void Reset() override { ++Resets; }
    void DisableStart() override { ++Disables; }
    QLineEdit* field;
    int Activations = 0, Resets = 0, Disables = 0;
};

// The main window started in a folder of its own, with its own settings file.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the window is made, because the window takes its start folder and settings
        // from what is current at that moment.
        own = std::make_unique<testing_support::OwnConfigAndFolder>(Q(dir / "config"), Q(dir.Path()));
        window = std::make_unique<frmVantrel>();
        auto shell = std::make_unique<RecordingShell>();
        // The window takes ownership of the shell; this plain pointer is kept to read the calls
        // and is valid only while the window holds that shell.
        recorder = shell.get();
        window->SetShell(std::move(shell));
        window->show();
    }
    void TearDown() override {
        // The window goes first, so whatever it does while being destroyed still meets the test's
        // own settings and folder.
        window.reset();
        own.reset();
    }
    template <typename T>
    T* Find(const char* name) {
        return testing_support::FindChild<T>(window.get(), name);
    }

    TempDir dir;
    std::unique_ptr<testing_support::OwnConfigAndFolder> own;
    std::unique_ptr<frmVantrel> window;
    RecordingShell* recorder = nullptr;
};

}  // namespace

// Pins the names, captions and tips of the frame. The tab captions are joined in order, so a
// swapped pair fails as well; other tests select tabs by that position.
TEST_F(MainWindow, FrameHasItsTabsAndCommands) {
    EXPECT_EQ(window->windowTitle(), "Vantrel v2.0");
    auto* tabs = Find<QTabWidget>("SSTab1");
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    EXPECT_EQ(captions.join('|'), "Split|Merge|Compare|Search|Logs|Unzip|Zip|Update|Encrypt");
    struct Button {
        const char* Name;
        const char* Caption;
        const char* Tip;
    };
    // The "&" is part of text(): it marks the letter that works with Alt.
    for (const Button& b : {Button{"cmdBrowseZipOptions", "&Options", "Vantrel options"},
                            Button{"cmdReset", "&Reset", "Reset(Clear fields and refresh files)"},
                            Button{"cmdPrint", "&Print", "Print split operation detail"},
                            Button{"cmdHelp", "&Help", "Vantrel Help?"}, Button{"cmdExit", "E&xit", "Exit Vantrel"}}) {
        auto* button = Find<QPushButton>(b.Name);
        EXPECT_EQ(button->text(), b.Caption);
        EXPECT_EQ(button->toolTip(), b.Tip);
    }
    EXPECT_EQ(window->Context().StartupFolder, Q(dir.Path()));
    // A work folder in the start folder shows that start-up ran as part of making and showing the
    // window.
    EXPECT_TRUE(QDir(Q(dir / "History")).exists());
}

TEST_F(MainWindow, SwitchingTabsClearsTheStatusAndSetsThePrintTip) {
    auto* tabs = Find<QTabWidget>("SSTab1");
    auto* status = Find<QLabel>("Lab11");
    auto* print = Find<QPushButton>("cmdPrint");
    const char* tips[] = {"Print split operation detail", "Print merge operation detail", "Print compare results",
                          "Print search results",         "Print history file(s) index",  "Print unzip detail",
                          "Print zip detail",             "Print update zip detail",      "Print Encrypt/Decrypt detail"};
    // Tab 0 is the one first shown, and selecting the current tab is no switch; it comes last so
    // that each step really changes the tab.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 0}) {
        // Set again before each switch, so that every switch has something to clear.
        window->SetStatus("Split completed.");
        tabs->setCurrentIndex(i);
        EXPECT_EQ(status->text(), "") << i;
        EXPECT_EQ(print->toolTip(), tips[i]) << i;
    }
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(192, 0, 0));
}

// Follows the counters through four tabs: Compare gives the split page its first DisableStart,
// Merge the second, and the return to Split adds none. Reset reaches only the page on show.
TEST_F(MainWindow, TabsHearOfSwitchesAndReset) {
    auto* split = new RecordingTab;
    auto* compare = new RecordingTab;
    window->SetPage(frmVantrel::Split, split);
    window->SetPage(frmVantrel::Compare, compare);
    auto* tabs = Find<QTabWidget>("SSTab1");
    tabs->setCurrentIndex(frmVantrel::Compare);
    EXPECT_EQ(compare->Activations, 1);
    EXPECT_EQ(split->Disables, 1) << "another tab disables the split Start";
    Find<QPushButton>("cmdReset")->click();
    EXPECT_EQ(compare->Resets, 1);
    EXPECT_EQ(split->Resets, 0);
    // After a reset the cursor stands in the field the page names as its main one.
    EXPECT_EQ(window->focusWidget(), compare->field);
    tabs->setCurrentIndex(frmVantrel::Merge);
    // Merge has no page set here, yet the active file side follows the tab.
    EXPECT_EQ(window->Context().ActiveFileSide, FileSide::Merge);
    tabs->setCurrentIndex(frmVantrel::Split);
    EXPECT_EQ(split->Activations, 1);
    EXPECT_EQ(split->Disables, 2) << "its own tab does not";
    EXPECT_EQ(window->Context().ActiveFileSide, FileSide::Split);
}

TEST_F(MainWindow, HelpMenuOpensTheShippedFiles) {
    // Placed in the start folder, where the Readme entry looks for it.
    testing_support::WriteFile(dir / "Readme.txt", "read me");
    auto* menu = window->findChild<QMenu*>("mnuHelp");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions()) entries << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(entries.join('|'), "Help Contents|-|About Vantrel|-|Readme file|-|Uninstall log|-|Dependency log");
    // With a browser known, the guide is handed to the shell instead of being shown in the
    // program's own window.
    recorder->Association = "Web Browser";
    // The loop follows the menu order, so the guide is always the first recorded call and the
    // readme the second.
    for (QAction* a : menu->actions())
        if (a->text() == "Readme file" || a->text() == "Help Contents") a->trigger();
    ASSERT_EQ(recorder->Calls.size(), 2);
    EXPECT_EQ(recorder->Calls[0],
              "open " + QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/vantrel/Vantrel.html"));
    EXPECT_EQ(recorder->Calls[1], "view " + Q(dir / "Readme.txt"));
    QString version;
    // Set up before the trigger below: the About dialog is modal, so trigger() does not return
    // until this handler has accepted it.
    testing_support::OnNextModal([&](QWidget* about) {
        version = about->findChild<QLabel*>("lblVersion")->text();
        static_cast<QDialog*>(about)->accept();
    });
    for (QAction* a : menu->actions())
        if (a->text() == "About Vantrel") a->trigger();
    EXPECT_EQ(version, "Version 2.0");
    EXPECT_EQ(window->findChild<QDialog*>("frmGuide"), nullptr) << "the browser showed the guide";
}

// The same menu entry without a browser: the guide opens in frmGuide, nothing goes to the shell,
// and a second request shows the same dialog again.
TEST_F(MainWindow, WithoutABrowserTheGuideShowsInItsOwnWindow) {
    // The guide and one of its pictures in the start folder, where they are looked up first.
    QDir().mkpath(Q(dir / "help"));
    for (const char* name : {"Vantrel.html", "help/main-0-split.png"})
        testing_support::WriteFile(dir / name, testing_support::ReadFile(std::string(VANTREL_BUILD_SHARE "/") + name));
    recorder->Association = "";
    for (QAction* a : window->findChild<QMenu*>("mnuHelp")->actions())
        if (a->text() == "Help Contents") a->trigger();
    EXPECT_TRUE(recorder->Calls.isEmpty()) << recorder->Calls.join('|').toStdString();
    auto* guide = window->findChild<QDialog*>("frmGuide");
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    auto* text = guide->findChild<QTextBrowser*>("txtGuide");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().startsWith("Vantrel 2.0 \u2014 user guide")) << text->toPlainText().left(80).toStdString();
    // Resolves the name against the page's own address, as the browser does, then decodes the
    // bytes to prove that the picture was found and is readable.
    const QUrl picture = text->source().resolved(QUrl("help/main-0-split.png"));
    EXPECT_FALSE(QImage::fromData(text->loadResource(QTextDocument::ImageResource, picture).toByteArray()).isNull());

    // Sends the signal directly in place of a mouse click, so the test needs no position of a link
    // on the page.
    emit text->anchorClicked(QUrl("#drives"));
    EXPECT_EQ(text->source().fragment(), "drives") << "a link within the guide";
    emit text->anchorClicked(QUrl("https://example.org/"));
    EXPECT_TRUE(text->source().isLocalFile()) << "a web address leaves the guide shown";
    EXPECT_TRUE(text->toPlainText().contains("user guide"));

    // Closing only hides the dialog. The pointer stays valid, and the next request must reuse it;
    // the count at the end shows that no second one was made.
    guide->findChild<QPushButton*>("cmdClose")->click();
    EXPECT_FALSE(guide->isVisible());
    for (QAction* a : window->findChild<QMenu*>("mnuHelp")->actions())
        if (a->text() == "Help Contents") a->trigger();
    EXPECT_TRUE(guide->isVisible()) << "shown again";
    EXPECT_EQ(window->findChildren<QDialog*>("frmGuide").size(), 1);
}

// The placement is stored as four fields separated by commas. The last two hold the fixed design
// size, whatever size the window has on screen.
TEST_F(MainWindow, ExitStoresThePlacementWithTheDesignSize) {
    window->move(120, 80);
    Find<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(window->isVisible());
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    const QStringList placement = ini.value("Settings/frmVantrel").toString().split(',');
    ASSERT_EQ(placement.size(), 4) << ini.value("Settings/frmVantrel").toString().toStdString();
    EXPECT_EQ(placement[2], "7875");
    EXPECT_EQ(placement[3], "6400");
}

// One run at a time: while a run holds the guard the tabs (with every Start) and the
// commands that act on a tab are disabled, and Exit asks, stops the run through its
// Cancel and closes only once the run has let go.
TEST_F(MainWindow, ARunHoldsTheTabsAndExitWaitsForIt) {
    auto* tabs = Find<QTabWidget>("SSTab1");
    auto* reset = Find<QPushButton>("cmdReset");
    auto* exit = Find<QPushButton>("cmdExit");
    // The guard ties the run to a scope, and its first argument tells how the run is to be
    // stopped: here by setting AbortRequested.
    auto run = window->BeginRun(RunCancel::AbortRequested, "A split");
    ASSERT_NE(run, nullptr);
    // A null guard means the caller must not start; the run that holds the guard goes on
    // untouched.
    EXPECT_EQ(window->BeginRun(RunCancel::Nothing, "A test run"), nullptr) << "a second run starts nothing";
    EXPECT_FALSE(tabs->isEnabled());
    EXPECT_FALSE(reset->isEnabled());
    // Exit stays usable, as it is one of the ways to stop the run.
    EXPECT_TRUE(exit->isEnabled());
    EXPECT_FALSE(window->Context().AbortRequested);

    QString asked;
    // Collects the label texts before pressing Yes, since the question is gone after that.
    testing_support::OnNextModal([&asked](QWidget* modal) {
        for (QLabel* label : modal->findChildren<QLabel*>()) asked += label->text();
        testing_support::Press(modal, "Yes");
    });
    exit->click();
    // The click returns before the question is answered, so the event loop has to run until the
    // handler has been called.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 5000)) << "the question waits beside the run";
    EXPECT_EQ(asked, "A split is running. Stop it and quit?");
    EXPECT_TRUE(window->Context().AbortRequested) << "stopped the way its Cancel stops it";
    EXPECT_TRUE(window->isVisible()) << "the window waits for the run";
    // Gives a close that comes too early the chance to happen, so that the next check means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());

    run.reset();
    EXPECT_TRUE(tabs->isEnabled());
    EXPECT_TRUE(reset->isEnabled());
    // The tabs come back as soon as the guard is released, but the window closes from a later
    // event.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible()) << "closed once the run let go";
    QSettings after(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    // The delayed close goes through the normal shutdown, which stores the placement.
    EXPECT_TRUE(after.contains("Settings/frmVantrel"));
}

// "No" to the question leaves the run going and the window open; a later Exit asks again.
TEST_F(MainWindow, ExitDeclinedDuringARunLeavesItGoing) {
    auto run = window->BeginRun(RunCancel::AbortRequested, "A merge");
    testing_support::AnswerNextModal("No");
    Find<QPushButton>("cmdExit")->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    EXPECT_FALSE(window->Context().AbortRequested);
    run.reset();
    // If the declined request had been remembered, the window would close here, now that the run
    // is over.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "the run ended on its own; nobody asked to quit";
    Find<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(window->isVisible()) << "idle now: no question";
}

// A run's start clears a cancel left from before; an Exit that comes before the run's
// progress window shows is not cleared by it.
TEST_F(MainWindow, AnExitBeforeTheProgressWindowShowsHolds) {
    // Plays the part of a cancel left over from an earlier run; without clearing it, the new run
    // would stop at once.
    window->Context().AbortRequested = true;
    auto run = window->BeginRun(RunCancel::AbortRequested, "A split");
    EXPECT_FALSE(window->Context().AbortRequested);
    testing_support::AnswerNextModal("Yes");
    Find<QPushButton>("cmdExit")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Context().AbortRequested; }, 5000));
    // Opened after the cancel was given: showing the window must leave AbortRequested set, or the
    // user's Yes would be lost.
    const std::unique_ptr<frmAVI> progress = window->Windows().ShowPieceProgress("  from", "  to", "  date");
    // A result of -1 tells the copying code to stop.
    EXPECT_EQ(progress->Progress(10), -1) << "the piece stops at its first step";
    run.reset();
}

// Releasing the guard leaves nothing behind: a new run gets its guard, and with none held Exit
// closes without a question, even though runs came before.
TEST_F(MainWindow, WithoutARunExitClosesAtOnceAndARunCanStartAgain) {
    auto run = window->BeginRun(RunCancel::Nothing, "A test run");
    run.reset();
    auto again = window->BeginRun(RunCancel::Nothing, "A test run");
    EXPECT_NE(again, nullptr);
    again.reset();
    Find<QPushButton>("cmdExit")->click();
    EXPECT_FALSE(window->isVisible());
}

// Under a dark theme switched on while the window shows, the red status line still
// reads against the window, and the splash takes the theme's colours.
TEST_F(MainWindow, TheStatusLineReadsOnADarkPalette) {
    // Holds the palette from before the test and puts it back at the end, also when a check fails
    // halfway.
    const testing_support::KeepApplicationPalette light;
    auto* status = Find<QLabel>("Lab11");
    window->SetStatus("Error: splits over 99");
    QApplication::setPalette(testing_support::DarkPalette());
    QCoreApplication::processEvents();  // the change reaches open windows as posted events
    const QColor background = window->palette().color(QPalette::Window);
    EXPECT_EQ(background, QColor(0x35, 0x35, 0x35)) << "the window itself turned dark";
    const QColor text = status->palette().color(QPalette::WindowText);
    EXPECT_GE(ContrastRatio(text, background), 4.5) << text.name().toStdString();
    EXPECT_GT(text.red(), text.green()) << "still red: " << text.name().toStdString();
    // Made after the switch, so it has to pick up the dark colours from the start.
    auto* splash = new frmSplash(window.get());
    for (const auto role : {QPalette::Window, QPalette::WindowText})
        EXPECT_EQ(splash->palette().color(role), window->palette().color(role)) << role;
    EXPECT_TRUE(splash->autoFillBackground());
    splash->close();
    // Put back by hand here because the way back is tested too: the label must return to its usual
    // red.
    QApplication::setPalette(light.Old);
    QCoreApplication::processEvents();
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(192, 0, 0)) << "back on the light palette";
}

// A status longer than the line is cut in the painting only: the window keeps its
// width, text() stays whole for everyone reading it and the tool tip shows all of it.
TEST_F(MainWindow, ALongStatusKeepsTheWindowWidthAndShowsWholeInItsTip) {
    auto* status = Find<QLabel>("Lab11");
    // Lets pending layout work finish first, so the width noted below is the settled one.
    QCoreApplication::processEvents();
    const int width = window->width();
    QString text = "Print request completed. ";
    while (text.size() < 2000) text += "/home/user/Reports/";
    text.truncate(2000);
    window->SetStatus(text);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), width);
    // A larger minimum would make the window grow at the next layout, even if its width still
    // looks right now.
    EXPECT_LE(window->minimumSizeHint().width(), width);
    EXPECT_LE(status->geometry().right(), window->width());
    EXPECT_EQ(status->text(), text);
    EXPECT_EQ(status->toolTip(), StatusTip(text)) << "the whole text";
    window->SetStatus("<b>a.txt</b> not found");
    // Left to guess the format, a label would take this text for markup and drop the tags.
    EXPECT_EQ(status->textFormat(), Qt::PlainText) << "a file name is never markup";
    window->SetStatus("");
    EXPECT_EQ(status->toolTip(), "");
}

// Ctrl+Q quits as Exit does: at once when idle, through the window's own shutdown.
TEST_F(MainWindow, CtrlQClosesAnIdleWindow) {
    window->activateWindow();
    // Shortcuts reach only an active window, so the key must wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_TRUE(ini.contains("Settings/frmVantrel"));
}

// During a run, pressed in its progress window, Ctrl+Q stops the run the way its
// Cancel would; the main window closes once the run has let go.
TEST_F(MainWindow, CtrlQDuringARunStopsItFirst) {
    auto run = window->BeginRun(RunCancel::AbortRequested, "A split");
    const std::unique_ptr<frmAVI> progress = window->Windows().ShowPieceProgress("  from", "  to", "  date");
    progress->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(progress.get()));
    // Set before the key is pressed, so the answer is ready when the question appears.
    testing_support::AnswerNextModal("Yes");
    // Sent to the progress window and not to the main one: the shortcut has to work from there as
    // well.
    QTest::keyClick(progress.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Context().AbortRequested; }, 5000));
    EXPECT_TRUE(window->isVisible()) << "waits for the run";
    // The progress window is still open at this point; releasing the guard alone is enough for the
    // main window to close.
    run.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

// F1 takes the same path as the Help Contents entry: with a browser known, exactly one request to
// open the guide reaches the shell.
TEST_F(MainWindow, F1OpensTheHelp) {
    recorder->Association = "Web Browser";
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_EQ(recorder->Calls.size(), 1);
    EXPECT_EQ(recorder->Calls[0],
              "open " + QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/vantrel/Vantrel.html"));
}
