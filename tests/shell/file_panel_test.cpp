/*
 * Drives a folder-and-file panel and a file menu against real temporary folders and checks what
 * they show, signal and store. The panel tests point a panel at a folder, find its child lists by
 * object name and act on them as a user would, with signal spies set up just before the action
 * under test. The menu tests share a fixture that wires the commands to a recording shell,
 * recording dialogs and string lists. There, Prepare aims the menu at a file, and an entry found
 * by its text is then triggered. Prepare has to come before each new target, because it sets both
 * what the entries act on and which of them are visible.
 */
#include "dialogs.h"
#include "file_commands.h"
#include "file_panel.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace shell;
using testing_support::RecordingShell;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Keeps the real dialogs but replaces the two that would open a window and block the test. Errors
// are collected, and OpenFile returns Answer at once; until a test sets Answer, that is an empty
// string, which plays the part of a cancelled window.
class CountingDialogs : public WindowDialogs {
public:
    using WindowDialogs::WindowDialogs;
    void ShowError(const QString& message) override { Errors << message; }
    QString OpenFile(const QString& title, const QString& filter, const QString& folder) override {
        // Joining the three arguments with bars lets one comparison check title, filter and folder
        // together, as in "Open|All files (*.*)|*.*|/srv/panel/".
        Opened << title + "|" + filter + "|" + folder;
        return Answer;
    }
    QStringList Errors, Opened;
    QString Answer;
};

}  // namespace

TEST(FilePanel, ListsMatchingFilesHiddenOnesTooSortedIgnoringCase) {
    TempDir dir;
    for (const char* name : {"b.001", "A.001", ".hidden.001", "c.002", "movie.mkv"}) WriteFile(dir / name, "x");
    ::mkdir((dir / "sub.001").c_str(), 0755);
    // The first argument becomes the suffix of the child object names, so panel "1" owns File1,
    // Dir1 and Drive1, while panel "2" owns File2 and Dir2. This keeps two panels in one window
    // apart.
    FilePanel all("1", "*.*", nullptr), pieces("2", "*.001", nullptr);
    ASSERT_TRUE(all.SetFolder(Q(dir.Path())));
    ASSERT_TRUE(pieces.SetFolder(Q(dir.Path())));
    // The folder sub.001 fits both patterns yet appears in neither list: patterns pick among
    // files, and folders belong to the Dir list.
    EXPECT_EQ(all.Files(), (QStringList{".hidden.001", "A.001", "b.001", "c.002", "movie.mkv"}));
    EXPECT_EQ(pieces.Files(), (QStringList{".hidden.001", "A.001", "b.001"}));
    // Folder() ends in a slash although SetFolder was given the path without one; callers can
    // append a file name directly.
    EXPECT_EQ(pieces.Folder(), Q(dir.Path() + "/"));
    EXPECT_NE(all.findChild<QListWidget*>("File1"), nullptr);
    EXPECT_NE(pieces.findChild<QListWidget*>("Dir2"), nullptr);
}

TEST(FilePanel, FolderListLeadsDownAndIntoSubfolders) {
    TempDir dir;
    ::mkdir((dir / "Movies").c_str(), 0755);
    WriteFile(dir / "Movies/a.mkv", "x");
    FilePanel panel("1", "*.*", nullptr);
    ASSERT_TRUE(panel.SetFolder(Q(dir.Path())));
    auto* folders = panel.findChild<QListWidget*>("Dir1");
    // Matching on the end leaves room for text in front of the folder name. value(0) gives null
    // when nothing matches, which the assertion below catches.
    QListWidgetItem* movies = folders->findItems("Movies", Qt::MatchEndsWith).value(0);
    ASSERT_NE(movies, nullptr);
    QSignalSpy changed(&panel, &FilePanel::FolderChanged);
    // Emitting the signal directly avoids depending on whether the desktop style activates an
    // entry by single or double click.
    emit folders->itemActivated(movies);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(panel.Folder(), Q(dir / "Movies/"));
    EXPECT_EQ(panel.Files(), QStringList{"a.mkv"});
    // After the step down the list still begins with the root, so the way back up stays within
    // reach.
    EXPECT_EQ(folders->item(0)->text(), "/");
    EXPECT_FALSE(panel.SetFolder(Q(dir / "missing")));
    EXPECT_EQ(panel.Folder(), Q(dir / "Movies/")) << "an unreadable folder changes nothing";
}

TEST(FilePanel, UnreadyDriveIsReportedAndTheListGoesBack) {
    TempDir dir;
    FilePanel panel("1", "*.*", nullptr);
    // The second drive points at a folder that is never created, so choosing it has to fail.
    panel.SetDrives({{"/", '3'}, {Q(dir / "gone/"), '2'}});
    ASSERT_TRUE(panel.SetFolder(Q(dir.Path())));
    QSignalSpy notReady(&panel, &FilePanel::DriveNotReady);
    auto* drives = panel.findChild<QComboBox*>("Drive1");
    // Index 1 is that second drive, since the box keeps the order given to SetDrives.
    emit drives->activated(1);
    ASSERT_EQ(notReady.count(), 1);
    // The signal carries the root of the drive that failed, not the folder the panel goes on
    // showing.
    EXPECT_EQ(notReady.front().front().toString(), Q(dir / "gone/"));
    EXPECT_EQ(drives->currentText(), "/");
    EXPECT_EQ(panel.Folder(), Q(dir.Path() + "/"));
}

TEST(FilePanel, ClicksSelectAndRightClicksAskForMenus) {
    TempDir dir;
    WriteFile(dir / "a.txt", "x");
    WriteFile(dir / "b.txt", "x");
    FilePanel panel("1", "*.*", nullptr);
    // The panel gets a size and is shown so that its lists are laid out and the mouse events below
    // have a real area to land on.
    panel.resize(300, 400);
    panel.show();
    ASSERT_TRUE(panel.SetFolder(Q(dir.Path())));
    QSignalSpy selected(&panel, &FilePanel::FileSelected), fileMenu(&panel, &FilePanel::FileMenuRequested),
        folderMenu(&panel, &FilePanel::FolderMenuRequested);
    // Selecting from code emits FileSelected just as a click does. Index 1 of a.txt, b.txt is
    // b.txt, and the signal carries the bare name without its folder.
    panel.SelectIndex(1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.front().front().toString(), "b.txt");
    EXPECT_EQ(panel.CurrentIndex(), 1);
    // An item view receives its mouse input through the viewport, so the events go there and not
    // to the list itself. With no position given, QTest clicks the centre.
    QTest::mouseClick(panel.findChild<QListWidget*>("File1")->viewport(), Qt::RightButton);
    QTest::mouseClick(panel.findChild<QListWidget*>("Dir1")->viewport(), Qt::RightButton);
    EXPECT_EQ(fileMenu.count(), 1);
    EXPECT_EQ(folderMenu.count(), 1);
}

TEST(FilePanel, AClickOrADragSelectsTheEntryTheButtonIsReleasedOn) {
    TempDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(dir / name, "x");
    FilePanel panel("1", "*.*", nullptr);
    panel.resize(300, 400);
    panel.show();
    ASSERT_TRUE(panel.SetFolder(Q(dir.Path())));
    auto* files = panel.findChild<QListWidget*>("File1");
    // visualItemRect answers in viewport coordinates, the same ones the mouse events use. It needs
    // the shown, filled list, so it comes after show() and SetFolder().
    const QPoint a = files->visualItemRect(files->item(0)).center(), c = files->visualItemRect(files->item(2)).center();
    QSignalSpy selected(&panel, &FilePanel::FileSelected);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, a);
    ASSERT_EQ(selected.count(), 1) << "a click selects once";
    EXPECT_EQ(selected.back().front().toString(), "a.txt");
    // Pressed on a.txt, slid down and let go on c.txt: the highlight followed the
    // pointer, and so does the selection.
    QTest::mousePress(files->viewport(), Qt::LeftButton, {}, a);
    // A drag is a move in which no button changes but the left one is held, hence NoButton
    // followed by LeftButton. Without the held button the view would take it for plain hovering.
    QMouseEvent slide(QEvent::MouseMove, c, files->viewport()->mapToGlobal(c), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(files->viewport(), &slide);
    QTest::mouseRelease(files->viewport(), Qt::LeftButton, {}, c);
    EXPECT_EQ(files->currentRow(), 2);
    // One signal came from the click and one from the whole press, slide and release; pressing on
    // a.txt again adds none of its own.
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.back().front().toString(), "c.txt");
}

TEST(FilePanel, NamesThatLookLikePatternsOrOptionsAreListedAndFoundByTypeAhead) {
    TempDir dir;
    // The names contain wildcard characters, a leading dash and a space, and stand in the order
    // the panel is expected to list them, so the same list serves as input and as expected result.
    const QStringList names{"*star", "-rf", "?q", "[br", "a b"};
    for (const QString& name : names) WriteFile(dir / name.toStdString(), "x");
    for (const QString& name : names) {
        // A list of its own for each name, so that no word typed before goes on.
        FilePanel panel("1", "*.*", nullptr);
        panel.show();
        ASSERT_TRUE(panel.SetFolder(Q(dir.Path())));
        EXPECT_EQ(panel.Files(), names);
        QSignalSpy selected(&panel, &FilePanel::FileSelected);
        // The five first characters all differ, so a single key is enough to identify an entry. A
        // "*" or "?" taken as a pattern could land on another name.
        QTest::keyClicks(panel.findChild<QListWidget*>("File1"), name.left(1));
        ASSERT_EQ(selected.count(), 1) << name.toStdString();
        EXPECT_EQ(selected.front().front().toString(), name);
    }
}

TEST(FilePanel, StoresOnlyAFolderItShows) {
    TempDir dir;
    platform::SettingsStore store(Q(dir / "store.ini"));
    store.WriteSetting("Settings", "Path", "/media/stick/");
    FilePanel panel("1", "*.*", nullptr);
    // SetFolder has not been called yet, so the path from an earlier run must survive, for
    // instance when its drive is not plugged in at the moment.
    panel.StoreFolder(store, platform::kSplitFolder);
    EXPECT_EQ(store.ReadSetting("Settings", "Path", ""), "/media/stick/") << "no folder shown, nothing stored";
    // The saved folder does not exist. The test leaves open which folder the panel shows instead,
    // but requires that there is one and that it is the one stored.
    panel.SetSavedFolder(Q(dir / "gone/"));
    panel.StoreFolder(store, platform::kSplitFolder);
    EXPECT_EQ(store.ReadSetting("Settings", "Path", ""), panel.Folder());
    EXPECT_FALSE(panel.Folder().isEmpty());
}

// The members are built in the order written: dialogs needs context, and commands refers to
// everything above it through its callbacks. Being last, commands is also destroyed first, while
// the objects it uses still exist.
class FileMenu : public ::testing::Test {
protected:
    TempDir dir;
    AppContext context;
    RecordingShell shell;
    CountingDialogs dialogs{context, nullptr};
    QStringList statuses;
    QStringList opened;
    // The shell and the dialogs are handed over as functions that return them. Clean Slack runs
    // the real routine on the file, while status texts and opened paths merely land in the lists.
    FileCommands commands{[this]() -> platform::Shell& { return shell; }, [this]() -> Dialogs& { return dialogs; },
                          [this](const QString& text) { statuses << text; },
                          [this](const QString& path) { opened << path; },
                          [](const QString& path) { return stamina::CleanSlack(path.toStdString()); }, nullptr};

    // Compares the full text, so "Open" finds neither "OpenWith" nor "Open...". Hidden entries are
    // found too, which lets tests ask about their visibility.
    QAction* Entry(QMenu& menu, const QString& text) {
        for (QAction* a : menu.actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

TEST_F(FileMenu, EntriesInOrderAndOpenOnlyWithAProgram) {
    WriteFile(dir / "a.txt", "x");
    QMenu& menu = commands.Prepare(Q(dir / "a.txt"), Q(dir.Path()), [] {});
    QStringList entries;
    for (QAction* a : menu.actions()) entries << a->text();
    // The empty text between the two bars is the separator in front of "Open...".
    EXPECT_EQ(entries.join('|'), "Clean Slack|Properties|Delete|Explorer|Notepad|Open|OpenWith||Open...");
    EXPECT_FALSE(Entry(menu, "Open")->isVisible());
    shell.Association = "org.example.editor.desktop";
    // Visibility is worked out by Prepare, so it is called again after the association changes. It
    // refills the same menu, which is why the reference taken above stays usable.
    commands.Prepare(Q(dir / "a.txt"), Q(dir.Path()), [] {});
    EXPECT_TRUE(Entry(menu, "Open")->isVisible());
    commands.Prepare(Q(dir / "missing.txt"), Q(dir.Path()), [] {});
    EXPECT_FALSE(Entry(menu, "Open")->isVisible()) << "a missing file has nothing to open";
}

TEST_F(FileMenu, EachEntryActsOnTheFile) {
    const QString file = Q(dir / "a.txt");
    WriteFile(file.toStdString(), "x");
    QMenu& menu = commands.Prepare(file, Q(dir.Path()), [] {});
    // No association is set, so "Open" is hidden here, yet trigger() still reaches its command.
    for (const char* entry : {"Properties", "Explorer", "Notepad", "Open", "OpenWith"}) Entry(menu, entry)->trigger();
    EXPECT_EQ(shell.Calls, (QStringList{"properties " + file, "show " + file, "view " + file, "open " + file,
                                        "openwith " + file}));
    Entry(menu, "Clean Slack")->trigger();
    EXPECT_EQ(statuses, QStringList{"Clean slack completed."});
    // Aims the same menu at a file that does not exist: Clean Slack then ends in ShowError, where
    // the successful run above ended in a status text.
    commands.Prepare(Q(dir / "missing"), Q(dir.Path()), [] {});
    Entry(menu, "Clean Slack")->trigger();
    ASSERT_EQ(dialogs.Errors.size(), 1);
    EXPECT_FALSE(dialogs.Errors.front().isEmpty());
}

// Without a selected file the menu still opens, with "Open..." alone: the desktop's
// file window starts in the panel's folder and hands the choice on.
TEST_F(FileMenu, OpenAsksInThePanelsFolderAndHandsTheChoiceOn) {
    auto visible = [this](QMenu& menu) {
        QStringList shown;
        for (QAction* a : menu.actions())
            if (a->isVisible() && !a->isSeparator()) shown << a->text();
        return shown;
    };
    // An empty file name means that nothing is selected; the second argument still supplies the
    // folder for "Open...".
    QMenu& menu = commands.Prepare("", "/srv/panel/", [] {});
    EXPECT_EQ(visible(menu), QStringList{"Open..."});
    Entry(menu, "Open...")->trigger();
    EXPECT_EQ(dialogs.Opened, QStringList{"Open|All files (*.*)|*.*|/srv/panel/"});
    EXPECT_EQ(opened, QStringList{}) << "a cancelled window opens nothing";
    // The leading dash and the space show that the chosen path is passed on unchanged.
    dialogs.Answer = "/srv/other/-a b.zip";
    Entry(menu, "Open...")->trigger();
    EXPECT_EQ(opened, QStringList{"/srv/other/-a b.zip"});

    WriteFile(dir / "a.txt", "x");
    commands.Prepare(Q(dir / "a.txt"), Q(dir.Path()), [] {});
    EXPECT_EQ(visible(menu), (QStringList{"Clean Slack", "Properties", "Delete", "Explorer", "Notepad", "OpenWith",
                                          "Open..."}));
}

TEST_F(FileMenu, DeleteReselectsOnlyWhenTheFileIsGone) {
    const QString file = Q(dir / "a.txt");
    WriteFile(file.toStdString(), "x");
    int reselected = 0;
    shell.TrashAnswer = false;
    // The third argument is the callback to run once the file is gone; here it counts its calls.
    // The menu is prepared afresh for each attempt.
    Entry(commands.Prepare(file, Q(dir.Path()), [&] { ++reselected; }), "Delete")->trigger();
    EXPECT_EQ(reselected, 0) << "a declined confirmation keeps the selection";
    shell.TrashAnswer = true;
    Entry(commands.Prepare(file, Q(dir.Path()), [&] { ++reselected; }), "Delete")->trigger();
    EXPECT_EQ(reselected, 1);
    EXPECT_FALSE(QFile::exists(file));
}

