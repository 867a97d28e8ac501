// Files reaching the real main window from outside its panels: dropped on it, named
// on the command line, chosen with "Open..." in a file panel's menu. Each kind lands
// on its tab with the file selected; what cannot be opened is named in the status line.
#include "crypt_file.h"
#include "failure_print.h"
#include "file_panel.h"
#include "file_routing.h"
#include "main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recovery.h"
#include "start_options.h"
#include "stamina.h"
#include "tab_pages.h"
#include "test_files.h"
#include "vantrel_main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace testing_support;
using Tab = shell::frmVantrel::Tab;

namespace {

// One file of each kind, under names a shell or an option parser would misread.
struct Kind {
    const char* Name;
    Tab Lands;
    const char* Field;   // shows the file once it is selected
    bool FullPath;       // the field holds the path rather than the name
};
// The order counts: tests below pick entries by index, with kKinds[0] as the Merge piece and
// kKinds[1] as the Unzip archive. Every file named here has to be made by SetUp in the "in" folder
// under exactly this name.
const Kind kKinds[] = {
    {"-set [1] *.001", Tab::Merge, "txtFileMerge", true},
    {"-arch ive 'q'.ZIP", Tab::Unzip, "txtUnzipFile", true},
    {"secret?.zip", Tab::Encrypt, "txtEncryptFile", true},   // encrypted: the content wins over the name
    {"--plain \"x\".mkv", Tab::Split, "txtName", false},
};

class FileRouting : public ::testing::Test {
protected:
    // Makes one real file per entry of kKinds, plus a folder and a pipe with misleading names. The
    // window is not opened here, because some tests write settings first or build the window
    // themselves; they call Open() when they are ready.
    void SetUp() override {
        QDir().mkpath(Q(dir / "in"));
        const std::string data = RandomBytes(3000, 5);
        WriteFile(dir / "in/source.bin", data);
        // The size given covers the 512 byte header and the data, so 512 + 1000 leaves room for
        // 1000 of the 3000 source bytes: a set of three pieces. Only piece 1 is written here; the
        // test that needs piece 2 writes it itself with the same size.
        ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, 1, dir / "in/source.bin", dir / "in/-set [1] *"), stamina::Failure{});
        WriteFile(dir / "in/member.txt", "inside");
        ASSERT_EQ(RunProgram({"zip", "-q", "./-arch ive 'q'.ZIP", "member.txt"}, dir / "in"), 0);
        WriteFile(dir / "in/secret?.zip", data);
        // The file is encrypted in place and keeps its ".zip" name. The next check makes sure it
        // is recognised by its content, as otherwise the Encrypt entry of kKinds would test
        // nothing but a broken archive.
        ASSERT_FALSE(stamina::CryptFile(dir / "in/secret?.zip", "pass word").Failed());
        ASSERT_EQ(stamina::IsEncryptedFile(dir / "in/secret?.zip").Value, 1);
        WriteFile(dir / "in/--plain \"x\".mkv", data);
        // A folder and a named pipe whose endings look like a piece and an archive, so a route
        // that went by the name alone would take them.
        QDir().mkpath(Q(dir / "in/folder.001"));
        ASSERT_EQ(::mkfifo((dir / "in/pipe.zip").c_str(), 0600), 0);
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
    }
    // The window goes first: it stores its folders in the settings when it is destroyed, so the
    // test's own configuration must still be in place then.
    void TearDown() override {
        main.Window.reset();
        own.reset();
    }
    void Open() { main = OpenMainWindow(true); }
    shell::frmVantrel& Window() { return *main.Window; }
    template <typename T>
    T* Find(const char* name) {
        return FindChild<T>(main.Window.get(), name);
    }
    int CurrentTab() { return Find<QTabWidget>("SSTab1")->currentIndex(); }
    QString Status() { return Find<QLabel>("Lab11")->text(); }
    QString Path(const std::string& name) { return Q(dir / ("in/" + name)); }
    // The file is on its tab, selected.
    void ExpectSelected(const Kind& kind) {
        EXPECT_EQ(CurrentTab(), kind.Lands);
        EXPECT_EQ(Find<QLineEdit>(kind.Field)->text(), kind.FullPath ? Path(kind.Name) : QString(kind.Name));
    }
    // A drag over the window and its drop, as the desktop sends them; whether each
    // was accepted.
    std::pair<bool, bool> Drop(const QList<QUrl>& urls) {
        // The events keep only a pointer to this object, so it has to outlive both of them. The
        // enter event is sent first because Qt delivers a drop to the widget that accepted the
        // drag.
        QMimeData data;
        data.setUrls(urls);
        const QPoint middle = Window().rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &enter);
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Cleared by hand, so that a true in the second half of the result can only come from the
        // window's own handling of the drop.
        drop.setAccepted(false);
        QApplication::sendEvent(&Window(), &drop);
        return {enter.isAccepted(), drop.isAccepted()};
    }
    // Built with fromLocalFile and not by parsing a string: in "secret?.zip" the "?" would
    // otherwise start a query and cut the path short.
    QUrl Url(const std::string& name) { return QUrl::fromLocalFile(Path(name)); }

    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    MainWindow main;
};

// Each pass starts from Logs, a tab on which no entry of kKinds lands, so the tab seen afterwards
// was switched to by this drop and is not left over from the pass before.
TEST_F(FileRouting, EachKindOfFileDroppedLandsOnItsTabSelected) {
    Open();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        Find<QTabWidget>("SSTab1")->setCurrentIndex(Tab::Logs);
        EXPECT_EQ(Drop({Url(kind.Name)}), std::make_pair(true, true));
        ExpectSelected(kind);
    }
}

// Any piece of a set opens on Merge at the set's first piece, never on Split, where
// Start would cut it into pieces named like the set's; a name numbered past 999 is a
// piece only of a set that reached ".999".
TEST_F(FileRouting, EveryPieceOfASetOpensOnMergeAtItsFirstPiece) {
    // Adds piece 2 and a recovery piece to the set begun in SetUp. Both calls use the same piece
    // size and the same source, and the recovery piece also gets the CRC32 of that source, so they
    // describe one set.
    ASSERT_EQ(stamina::WriteSplitPiece(nullptr, 512 + 1000, 2, dir / "in/source.bin", dir / "in/-set [1] *"), stamina::Failure{});
    ASSERT_EQ(stamina::WriteRecoveryPieces(nullptr, 512 + 1000, 1, 1, 1, dir / "in/source.bin", dir / "in/-set [1] *",
                                           static_cast<uint32_t>(stamina::DxFileCRC32(dir / "in/source.bin").Value)),
              stamina::Failure{});
    // A set without headers that also has a ".000" file. The case below expects "plain.001" as its
    // first piece, so the lower number must not win.
    for (const char* name : {"plain.000", "plain.001", "plain.002"}) WriteFile(dir / ("in/" + std::string(name)), "ab");
    // There is no "lone.001" to go back to, so the route is expected to keep the piece that was
    // given.
    WriteFile(dir / "in/lone.002", "a piece whose set lost its first");
    WriteFile(dir / "in/photos.2024", "just a file");
    const struct {
        const char* Name;
        Tab Lands;
        const char* Taken;
    } cases[] = {{"-set [1] *.002", Tab::Merge, "-set [1] *.001"},
                 {"-set [1] *.r01", Tab::Merge, "-set [1] *.001"},
                 {"plain.002", Tab::Merge, "plain.001"},
                 {"lone.002", Tab::Merge, "lone.002"},
                 {"photos.2024", Tab::Split, "photos.2024"}};
    // RouteFor is asked directly, without a window, which keeps the cases cheap. Tab is checked
    // for a value before it is dereferenced. One case then goes through a real drop below, to show
    // that the window uses the same route.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const shell::FileRoute route = shell::RouteFor(Path(c.Name));
        ASSERT_TRUE(route.Tab);
        EXPECT_EQ(*route.Tab, c.Lands);
        EXPECT_EQ(route.Path, Path(c.Taken));
    }
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(Tab::Logs);
    EXPECT_EQ(Drop({Url("-set [1] *.r01")}), std::make_pair(true, true));
    EXPECT_EQ(CurrentTab(), Tab::Merge);
    EXPECT_EQ(Find<QLineEdit>("txtFileMerge")->text(), Path("-set [1] *.001"));
}

// The three names end like a piece or an archive, so each refusal must come from what is found at
// the path. The window is left on Logs to show that a refused file changes only the status line.
TEST_F(FileRouting, WhatCannotBeOpenedIsNamedInTheStatusLine) {
    Open();
    const struct {
        const char* Name;
        const char* Says;
    } refused[] = {
        {"folder.001", "A folder was given where a file is expected."},
        {"gone.zip", "The file was not found."},
        {"pipe.zip", "The path is not a regular file."},   // reading it would wait for ever
    };
    Find<QTabWidget>("SSTab1")->setCurrentIndex(Tab::Logs);
    for (const auto& file : refused) {
        SCOPED_TRACE(file.Name);
        Drop({Url(file.Name)});
        EXPECT_EQ(Status(), Path(file.Name) + ": " + file.Says);
        EXPECT_EQ(CurrentTab(), Tab::Logs) << "no tab is switched to";
    }
}

// The web address comes first in the list but is not counted: of three URLs two are local, hence
// "first of 2", and the one taken is kKinds[1], the first local one. A list holding nothing but
// the web address is refused at the drag already.
TEST_F(FileRouting, OfSeveralDroppedFilesOnlyTheFirstIsTakenAndTheStatusSaysSo) {
    Open();
    const QList<QUrl> urls = {QUrl("https://example.org/a.zip"), Url(kKinds[1].Name), Url(kKinds[0].Name)};
    EXPECT_EQ(Drop(urls), std::make_pair(true, true));
    ExpectSelected(kKinds[1]);
    EXPECT_EQ(Status(), "Only the first of 2 files was taken: " + Path(kKinds[1].Name));
    EXPECT_EQ(Drop({QUrl("https://example.org/a.zip")}), std::make_pair(false, false)) << "nothing local to take";
}

// BeginRun hands out a guard that stands for the running job. The inner block sets its lifetime:
// while it lives both halves of the drop are refused and the Merge field stays empty, and when the
// block ends the same drop works again.
TEST_F(FileRouting, NoDropIsTakenWhileARunHoldsTheTabs) {
    Open();
    Find<QTabWidget>("SSTab1")->setCurrentIndex(Tab::Logs);
    {
        auto guard = Window().BeginRun(shell::RunCancel::Nothing, "A test run");
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(Drop({Url(kKinds[0].Name)}), std::make_pair(false, false));
        EXPECT_EQ(CurrentTab(), Tab::Logs);
        EXPECT_TRUE(Find<QLineEdit>("txtFileMerge")->text().isEmpty());
    }
    EXPECT_EQ(Drop({Url(kKinds[0].Name)}), std::make_pair(true, true)) << "taken again once the run ended";
    ExpectSelected(kKinds[0]);
}

// "Open..." is in the file menu with or without a selected file; the desktop's file
// window opens in the panel's folder and the chosen file goes to its tab.
TEST_F(FileRouting, OpenInTheFileMenuRoutesTheChosenFile) {
    Open();
    const struct {
        Tab Panel;
        const char* List;
    } panels[] = {{Tab::Split, "File1"}, {Tab::Merge, "File2"}};
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.List);
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(kind.Name);
            Find<QTabWidget>("SSTab1")->setCurrentIndex(panel.Panel);
            auto* files = Find<QListWidget>(panel.List);
            auto* filePanel = qobject_cast<shell::FilePanel*>(files->parentWidget());
            // The start folder has no files, so the list stays empty and the menu has to open
            // without a selection. The folder is set in every pass, as the file opened in the pass
            // before may have moved the panel.
            ASSERT_TRUE(filePanel->SetFolder(Q(dir / "start")));   // no file there: none selected
            main.Dialogs->Chosen = {Path(kind.Name)};
            // Emptied in each pass, so that the comparison below sees exactly one file window, the
            // one opened by this pass.
            main.Dialogs->Opened.clear();
            // Clicks near the lower left corner of the list, on blank space below where entries
            // would be. The menu does not block, so the test goes on and looks for it among the
            // top level widgets.
            QTest::mouseClick(files->viewport(), Qt::RightButton, {}, QPoint(5, files->viewport()->height() - 5));
            QMenu* menu = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "mnuFileCommands" && w->isVisible()) menu = static_cast<QMenu*>(w);
            ASSERT_NE(menu, nullptr) << "the menu opens without a selected file";
            QStringList shown;
            QAction* open = nullptr;
            // The text of hidden actions is not collected: "shown" is what the user sees, and with
            // no file selected that must be "Open..." alone.
            for (QAction* a : menu->actions()) {
                if (a->isVisible()) shown << a->text();
                if (a->text() == "Open...") open = a;
            }
            EXPECT_EQ(shown, QStringList{"Open..."}) << "nothing acts on a file that is not there";
            menu->hide();
            open->trigger();
            EXPECT_EQ(main.Dialogs->Opened, QStringList{"Open All files (*.*)|*.* in " + Q(dir / "start/")});
            ExpectSelected(kind);
        }
    }
}

// Two starts with the same configuration folder: the first has no saved folders and falls back to
// the home folder, the second finds both in the settings file. "Path" belongs to the Split panel
// and "PathM" to the Merge panel, so different folders are used to notice a mix-up.
TEST_F(FileRouting, FirstStartShowsTheHomeFolderAndSavedFoldersWin) {
    if (QDir::homePath() == "/" || QDir::homePath().startsWith(Q(dir.Path()))) GTEST_SKIP() << "no home folder";
    Open();
    const QString home = QDir::homePath() + "/";
    for (const char* list : {"File1", "File2"})
        EXPECT_EQ(qobject_cast<shell::FilePanel*>(Find<QListWidget>(list)->parentWidget())->Folder(), home) << list;
    main.Window.reset();   // stores the folders shown

    // Written only after the first window is gone, since its closing would overwrite these values.
    // sync() puts them on disk before the next window reads them.
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    ini.setValue("Settings/Path", Q(dir / "in/"));
    ini.setValue("Settings/PathM", Q(dir / "start/"));
    ini.sync();
    Open();
    EXPECT_EQ(qobject_cast<shell::FilePanel*>(Find<QListWidget>("File1")->parentWidget())->Folder(), Q(dir / "in/"));
    EXPECT_EQ(qobject_cast<shell::FilePanel*>(Find<QListWidget>("File2")->parentWidget())->Folder(),
              Q(dir / "start/"));
}

// The command line's file: relative to the folder the program was started in, a name
// after "--" even when it starts with "-", opened once start-up has finished.
TEST_F(FileRouting, CommandLineFilesAreReadAgainstTheStartFolder) {
    const QString start = Q(dir / "in");
    const struct {
        QStringList Arguments;
        QStringList Files;
    } cases[] = {
        {{"vantrel"}, {}},
        {{"vantrel", "--data-folder"}, {}},
        {{"vantrel", "--data-folder", "sub/a b.zip"}, {start + "/sub/a b.zip"}},
        {{"vantrel", "--", "-x.001"}, {start + "/-x.001"}},
        {{"vantrel", "--self-check", "--", "--data-folder"}, {start + "/--data-folder"}},
        {{"vantrel", "/abs/*.zip", "second"}, {"/abs/*.zip", start + "/second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        EXPECT_EQ(app::ParseStartOptions(c.Arguments, start).Files, c.Files);
    }
    // The option counts because it stands before "--"; in the case above the same word after "--"
    // is a file name.
    const app::StartOptions dash = app::ParseStartOptions({"vantrel", "--data-folder", "--", "-x"}, start);
    EXPECT_TRUE(dash.DataFolder);
    EXPECT_FALSE(dash.SelfCheck);
}

TEST_F(FileRouting, TheCommandLineFileOpensOnceStartUpHasFinished) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        // As the program starts: the file given, then the window shown and started.
        main.Window = std::make_unique<shell::frmVantrel>();
        app::AddTabPages(*main.Window);
        // The "--" is needed since three of the four names begin with "-" and would be read as
        // options without it. The file is only handed over here; the check that follows shows the
        // window still on its first tab.
        app::OpenWhenStarted(*main.Window, app::ParseStartOptions({"vantrel", "--", kind.Name}, Q(dir / "in")));
        EXPECT_EQ(CurrentTab(), Tab::Split) << "not before the drive lists are known";
        // The spy is connected before show(), so it is listening by the time the deferred start-up
        // step reports that it is done. Only after that signal may the file be expected on its
        // tab.
        QSignalSpy started(&Window().Startup(), &shell::StartupSequence::DeferredStepDone);
        Window().show();
        ASSERT_TRUE(started.wait(5000));
        ExpectSelected(kind);
        // Each kind gets a window of its own, because the path under test runs only once per
        // program start.
        main.Window.reset();
    }
    main.Window = std::make_unique<shell::frmVantrel>();
    app::AddTabPages(*main.Window);
    app::OpenWhenStarted(*main.Window, app::ParseStartOptions({"vantrel", "gone.zip"}, Q(dir / "in")));
    QSignalSpy started(&Window().Startup(), &shell::StartupSequence::DeferredStepDone);
    Window().show();
    ASSERT_TRUE(started.wait(5000));
    EXPECT_TRUE(Window().isVisible()) << "a missing file does not stop the start";
    EXPECT_EQ(Status(), Path("gone.zip") + ": The file was not found.");
}

}  // namespace
