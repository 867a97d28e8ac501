// The file panels of the Split and Merge tabs in the real window: the keyboard and
// the right click select as a click does, a saved folder that has gone falls back,
// and each tab puts the focus where a switch to it should.
#include "file_panel.h"
#include "forged_piece.h"
#include "recording_shell.h"
#include "tab_window.h"

#include <QMenu>
#include <QSignalSpy>

using namespace testing_support;

namespace {

// One file panel and the boxes its tab fills from the selected entry.
struct Panel {
    shell::frmVantrel::Tab Tab;
    const char* Folders;
    const char* Files;
    const char* NameBox;
    const char* SizeBox;
};
// Loops over this table put both tabs through the same steps. Merge stands last, so after a loop
// the Merge tab shows what the final keys selected.
const Panel kPanels[] = {
    {shell::frmVantrel::Split, "Dir1", "File1", "txtName", "txtSize"},
    {shell::frmVantrel::Merge, "Dir2", "File2", "txtNameMerge", "txtSizeMerge"},
};

// Both panels on the same folder, which holds two sets: clip.001 and movie.001 are
// the only first pieces there, so both lists start with them.
class FilePanels : public TabWindow {
protected:
    void SetUp() override {
        TabWindow::SetUp();
        SplitIntoThree();
        // Only movie.001 is left of the split, which together with the copy below makes the two
        // entries the key tests count on.
        for (const char* other : {"movie.002", "movie.003", "movie.mkv"}) QFile::remove(Q(dir / "start/Zip/") + other);
        QFile::copy(Q(dir / "start/Zip/movie.001"), Q(dir / "start/Zip/clip.001"));
        // The copy still carries movie.mkv in its header. Its own stored name lets a test tell
        // from txtFileNameMerge which of the two pieces was read.
        ForgeHeaderName(dir / "start/Zip/clip.001", "clip.mkv");
        ShowTab(shell::frmVantrel::Merge);
        // Clicked last, when both first pieces are in place for the Merge panel to list.
        Find<QPushButton>("cmdSelectSplitDir")->click();
    }
    // An empty name gives the folder itself with its trailing slash, the form in which Folder()
    // returns it.
    QString Zip(const char* name) { return Q(dir / "start/Zip/") + name; }
    // Shows the panel's tab and hands the keyboard to one of its lists.
    QListWidget* KeysTo(const Panel& panel, const char* list) {
        ShowTab(panel.Tab);
        auto* widget = Find<QListWidget>(list);
        widget->setFocus();
        return widget;
    }
    // Highlights the last file with the keyboard; the first key into a list without
    // a highlight lands on the first entry.
    QListWidget* KeysToLastFile(const Panel& panel) {
        QListWidget* files = KeysTo(panel, panel.Files);
        // Home first makes End a real move even when the last entry is already highlighted.
        QTest::keyClick(files, Qt::Key_Home);
        QTest::keyClick(files, Qt::Key_End);
        return files;
    }
    shell::FilePanel* PanelOf(const Panel& panel) {
        // Searched below the tab's own page, because each of the two tabs has a panel.
        return window->Page(panel.Tab)->findChild<shell::FilePanel*>();
    }
    // The cast to a reference throws if the window runs with another kind of shell, so a wrong
    // setup cannot go unnoticed.
    RecordingShell& Desktop() { return dynamic_cast<RecordingShell&>(window->Shell()); }
    // Finds the menu among the top-level windows by its object name. The visibility test leaves
    // out a closed menu that still exists, and the result is null when none is open, so callers
    // assert before using it.
    QMenu* OpenMenu() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "mnuFileCommands" && w->isVisible()) return static_cast<QMenu*>(w);
        return nullptr;
    }
};

}  // namespace

TEST_F(FilePanels, ArrowAndPageKeysSelectTheEntryTheyHighlight) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.Files);
        QListWidget* files = KeysTo(panel, panel.Files);
        // With exactly two entries, Home and End land on neighbours, and a single Up or Down leads
        // from one to the other.
        ASSERT_EQ(files->count(), 2);
        QTest::keyClick(files, Qt::Key_Home);
        EXPECT_EQ(Text(panel.NameBox), "clip.001");
        QTest::keyClick(files, Qt::Key_End);
        EXPECT_EQ(Text(panel.NameBox), "movie.001");
        QTest::keyClick(files, Qt::Key_Up);
        EXPECT_EQ(Text(panel.NameBox), "clip.001");
        EXPECT_FALSE(Text(panel.SizeBox).isEmpty()) << "the tab filled in the file's details";
        // The first entry is already highlighted, so PageUp has nowhere to go and the name must
        // stay.
        QTest::keyClick(files, Qt::Key_PageUp);
        EXPECT_EQ(Text(panel.NameBox), "clip.001");
        QTest::keyClick(files, Qt::Key_Down);
        EXPECT_EQ(Text(panel.NameBox), "movie.001");
    }
    // The Merge tab reads the header of the piece the keys chose.
    EXPECT_EQ(Text("txtFileNameMerge"), "movie.mkv");
    // The count comes from the header: movie.002 and movie.003 were removed in SetUp, yet the
    // piece still says 3.
    EXPECT_EQ(Find<QLabel>("Lab6")->text(), "3");
    EXPECT_TRUE(Find<QPushButton>("cmdMerge")->isEnabled());
}

TEST_F(FilePanels, TypeAheadSelectsOncePerEntryReached) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.Files);
        QListWidget* files = KeysToLastFile(panel);
        // Created after the keys that reach movie.001, so the count starts at zero with the last
        // entry highlighted.
        QSignalSpy selected(PanelOf(panel), &shell::FilePanel::FileSelected);
        // The first letter already lands on clip.001, and the next two only lengthen the search
        // text without moving on: three keys, one signal.
        QTest::keyClicks(files, "cli");
        EXPECT_EQ(Text(panel.NameBox), "clip.001");
        EXPECT_EQ(selected.count(), 1) << "keys that leave the highlight in place start nothing";
        // Home and Up on the first entry change nothing, so the count stays at 1.
        QTest::keyClick(files, Qt::Key_Home);
        QTest::keyClick(files, Qt::Key_Up);
        EXPECT_EQ(selected.count(), 1);
    }
    EXPECT_EQ(Text("txtFileNameMerge"), "clip.mkv");
}

TEST_F(FilePanels, ReturnSelectsTheHighlightedEntryAgain) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.Files);
        QListWidget* files = KeysToLastFile(panel);
        const QString before = Text(panel.SizeBox);
        // The file grows after it was selected; Return reads it as a click would.
        std::string grown = ReadFile(dir / "start/Zip/movie.001");
        // The file gets 20,000 bytes longer in each round, so the second panel also meets a size
        // it has not shown yet.
        WriteFile(dir / "start/Zip/movie.001", grown.append(20000, 'x'));
        // Return does not move the highlight, so a new size can only come from selecting the same
        // entry again.
        QTest::keyClick(files, Qt::Key_Return);
        EXPECT_NE(Text(panel.SizeBox), before);
        EXPECT_EQ(Text(panel.NameBox), "movie.001");
    }
}

TEST_F(FilePanels, FolderListOpensByTypeAheadAndReturn) {
    QDir().mkpath(Q(dir / "start/Zip/Quartz"));
    WriteFile(dir / "start/Zip/Quartz/inside.001", "x");
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.Folders);
        // Quartz was made after SetUp, and the two panels keep separate folders, so each is set to
        // the parent before its list is searched.
        PanelOf(panel)->SetFolder(Zip(""));
        QListWidget* folders = KeysTo(panel, panel.Folders);
        QTest::keyClicks(folders, "Qu");
        ASSERT_NE(folders->currentItem(), nullptr);
        EXPECT_EQ(folders->currentItem()->text(), "Quartz");
        EXPECT_EQ(PanelOf(panel)->Folder(), Zip("")) << "the highlight alone opens nothing";
        QTest::keyClick(folders, Qt::Key_Return);
        EXPECT_EQ(PanelOf(panel)->Folder(), Zip("Quartz/"));
        // The file list has to follow the folder: it holds the one file in Quartz and nothing of
        // the parent.
        EXPECT_EQ(PanelOf(panel)->Files(), QStringList{"inside.001"});
    }
}

TEST_F(FilePanels, RightClickOnAnotherFolderOpensOnlyTheRecentFolders) {
    QDir().mkpath(Q(dir / "start/Zip/Quartz"));
    // Only the active window has a focus to lose when the menu opens.
    window->activateWindow();
    // Without an active window no focus would be lost and the test would prove nothing, so it
    // stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.Folders);
        PanelOf(panel)->SetFolder(Zip(""));
        QListWidget* folders = KeysTo(panel, panel.Folders);
        // value(0) gives null for an empty result where an index would read past the end; the
        // assertion below then reports it.
        QListWidgetItem* quartz = folders->findItems("Quartz", Qt::MatchExactly).value(0);
        ASSERT_NE(quartz, nullptr);
        // The click goes to the viewport, since visualItemRect gives its position in viewport
        // coordinates.
        QTest::mouseClick(folders->viewport(), Qt::RightButton, {}, folders->visualItemRect(quartz).center());
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        // Closed before the next round, because an open popup would take the mouse and keyboard
        // input meant for the lists.
        menu->close();
        EXPECT_EQ(PanelOf(panel)->Folder(), Zip("")) << "the menu is no reason to open the folder right-clicked";
    }
}

TEST_F(FilePanels, RightClickActsOnTheEntryUnderThePointer) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.Files);
        ShowTab(panel.Tab);
        // Selects the other entry first, so the right click on movie.001 has a selection to
        // change.
        ClickEntry(panel.Files, "clip.001");
        ASSERT_EQ(Text(panel.NameBox), "clip.001");
        auto* files = Find<QListWidget>(panel.Files);
        const QRect movie = files->visualItemRect(files->findItems("movie.001", Qt::MatchExactly).value(0));
        QTest::mouseClick(files->viewport(), Qt::RightButton, {}, movie.center());
        EXPECT_EQ(Text(panel.NameBox), "movie.001") << "selected before the menu opens";
        QMenu* menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        // Cleared once the menu is open, so the list holds nothing but the calls its entries make.
        Desktop().Calls.clear();
        // Entries are triggered in menu order, so the expected calls also require Properties to
        // stand before Notepad.
        for (QAction* entry : menu->actions())
            if (entry->text() == "Properties" || entry->text() == "Notepad") entry->trigger();
        menu->close();
        EXPECT_EQ(Desktop().Calls, (QStringList{"properties " + Zip("movie.001"), "view " + Zip("movie.001")}));

        // Below the last entry the menu stays with the selected file.
        QTest::mouseClick(files->viewport(), Qt::RightButton, {}, QPoint(movie.center().x(), files->viewport()->height() - 2));
        menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        Desktop().Calls.clear();
        for (QAction* entry : menu->actions())
            if (entry->text() == "Properties") entry->trigger();
        menu->close();
        EXPECT_EQ(Desktop().Calls, QStringList{"properties " + Zip("movie.001")});
    }
}

TEST_F(FilePanels, EachTabTakesTheFocusWhereASwitchPutsIt) {
    ShowTab(shell::frmVantrel::Split);
    ClickEntry("File1", "movie.001");
    ShowTab(shell::frmVantrel::Merge);
    ClickEntry("File2", "movie.001");
    const std::pair<shell::frmVantrel::Tab, const char*> focus[] = {
        {shell::frmVantrel::Split, "txtPath"},          {shell::frmVantrel::Merge, "txtPathMerge"},
        {shell::frmVantrel::Compare, "txtNameCompare"}, {shell::frmVantrel::Search, "txtFindSize"},
        {shell::frmVantrel::Logs, "MSFlexGrid2"},       {shell::frmVantrel::Unzip, "txtUnzipPath"},
        {shell::frmVantrel::Zip, "txtZipName"},         {shell::frmVantrel::Update, "txtRepairZip"},
        {shell::frmVantrel::Encrypt, "txtEncryptFile"},
    };
    for (const auto& [tab, field] : focus) {
        // Parks the focus on a button that is none of the expected fields, so a tab that leaves
        // the focus alone fails.
        Find<QPushButton>("cmdExit")->setFocus();
        ShowTab(tab);
        ASSERT_NE(window->focusWidget(), nullptr) << field;
        EXPECT_EQ(window->focusWidget()->objectName(), QString(field));
    }
}

// A folder kept from the last session that is gone at start: both panels fall back
// to the home folder, then to "/", and exit stores the folder shown.
class SavedFolderGone : public ::testing::Test {
protected:
    // The window goes first, while its own configuration is still in place. HOME belongs to the
    // whole process and has to be put back for the tests that follow.
    void TearDown() override {
        window.reset();
        own.reset();
        qputenv("HOME", oldHome);
    }
    // Everything the window reads at start has to be ready before it opens: the configuration
    // folder, the saved paths of both panels and HOME.
    void Start(const QString& saved, const QString& home) {
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        QSettings ini(Ini(), QSettings::IniFormat);
        ini.setValue("Settings/Path", saved);
        ini.setValue("Settings/PathM", saved);
        // QSettings may put off writing, and this object is still alive when the window opens, so
        // the values are forced to disk here.
        ini.sync();
        qputenv("HOME", home.toLocal8Bit());
        window = OpenMainWindow().Window;
    }
    QString Ini() { return Q(dir / "config/VTRLCFG/VTRLCFG.ini"); }

    TempDir dir;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
};

TEST_F(SavedFolderGone, PanelsFallBackAndNeverStoreAnEmptyFolder) {
    QDir().mkpath(Q(dir / "home"));
    struct Case {
        QString Saved, Home, Shown;
    };
    // The rows are a saved folder that is gone with a home that exists, no saved folder at all,
    // and a saved folder and home that are both gone. Folders are shown with a trailing slash,
    // hence "home/".
    const Case cases[] = {
        {Q(dir / "stick/Movies/"), Q(dir / "home"), Q(dir / "home/")},
        {"", Q(dir / "home"), Q(dir / "home/")},
        {Q(dir / "stick/Movies/"), Q(dir / "no-home"), "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Saved.toStdString() + " home " + c.Home.toStdString());
        Start(c.Saved, c.Home);
        for (const Panel& panel : kPanels) EXPECT_EQ(window->Page(panel.Tab)->PanelFolder(), c.Shown) << panel.Files;
        EXPECT_GT(FindChild<QListWidget>(window.get(), "Dir1")->count(), 0);
        // Closing is what stores the paths; the file is then opened anew to read what really
        // reached it.
        window->close();
        QSettings ini(Ini(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Settings/Path").toString(), c.Shown);
        EXPECT_EQ(ini.value("Settings/PathM").toString(), c.Shown);
        // Window and configuration are dropped in the same order as in TearDown, so the next case
        // starts from its own saved values.
        window.reset();
        own.reset();
    }
}
