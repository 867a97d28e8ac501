/*
 * Drives the merge tab of the program's window through its widgets: a file is split into three
 * pieces, one piece is selected, and the start button joins them again. The outcome is then read
 * from the status text, the target folder, the history file and the settings file. The tests first
 * work on an ordinary folder, then on a folder entered in the drive table as a disk, then on a
 * mounted network share. A modal window holds up the click that opened it, so its handler is
 * queued before that click, and a handler that leads to another window queues the next one before
 * pressing its button.
 */
#include "crc_text.h"
#include "disk_windows.h"
#include "flex_grid.h"
#include "forged_piece.h"
#include "network_mount.h"
#include "small_disk.h"
#include "qt_print.h"
#include "stamina.h"
#include "startup.h"
#include "tab_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSettings>

#include <sys/stat.h>

#include <functional>
#include <vector>

using namespace testing_support;

namespace {

using MergeTabWindow = TabWindow;

}  // namespace

// Makes the round trip twice in one window, first with the stored date put back and then with the
// date of the merge, so the second pass also shows that a finished merge leaves the tab usable.
TEST_F(MergeTabWindow, SplitThenMergeRestoresTheFileAndItsDate) {
    for (const bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restore date" : "current date");
        // The first pass leaves a merged file here. Without the removal the second merge would
        // meet an existing target and ask about replacing it, and no handler is queued for that
        // window.
        QFile::remove(Q(dir / "out/movie.mkv"));
        SplitIntoThree();
        SelectFirstPiece();
        EXPECT_EQ(Text("txtNameMerge"), "movie.001");
        EXPECT_EQ(Text("txtFileMerge"), Q(dir / "start/Zip/movie.001"));
        EXPECT_EQ(Text("txtFileNameMerge"), "movie.mkv");
        EXPECT_EQ(Find<QLabel>("Lab6")->text(), "3");
        EXPECT_EQ(Text("txtPathMerge"), Q(dir / "out/")) << "the remembered target, not the pieces' folder";
        EXPECT_FALSE(Find<QPushButton>("cmdSplit")->isEnabled()) << "one Start at a time";
        // A click toggles the box, so it is made only when the current state differs from the
        // wanted one.
        if (Find<QCheckBox>("SSCheck2Merge")->isChecked() != restore) Find<QCheckBox>("SSCheck2Merge")->click();

        // Taken before the click as a lower bound in whole seconds. The check below uses "not
        // earlier than" because the merge may end in a later second than it began.
        const time_t before = time(nullptr);
        Find<QPushButton>("cmdMerge")->click();
        EXPECT_EQ(Status(), "Merge completed.");
        EXPECT_EQ(testing_support::ReadFile(dir / "out/movie.mkv"), data);
        const QDateTime stamp = QFileInfo(Q(dir / "out/movie.mkv")).lastModified();
        if (restore) EXPECT_EQ(stamp.toSecsSinceEpoch(), kOriginalStamp);
        else EXPECT_GE(stamp.toSecsSinceEpoch(), before);
        EXPECT_EQ(Text("txtNameMerge"), "movie.001") << "the piece stays selected";
    }
    // The last pass ran with the box cleared, so the stored value must be 0.
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Settings/DateTime").toString(), "0");
}

TEST_F(MergeTabWindow, HistoryFileNamesTheRebuiltFile) {
    // Set before the merge starts. The test above merges without writing this setting and queues
    // no window handler, while here a notes window is expected.
    window->Context().Settings->WriteSetting("Settings", "Mok", "1");
    SplitIntoThree();
    SelectFirstPiece();
    QString caption;
    // The caption is copied out because the window belongs to the click and is not looked at after
    // it. The text entered here comes back in the settings entry at the end.
    OnNextModal([&](QWidget* notes) {
        caption = notes->windowTitle();
        notes->findChild<QPlainTextEdit*>("txtNotes")->setPlainText("rebuilt");
        notes->findChild<QPushButton*>("cmdOK")->click();
    });
    Find<QPushButton>("cmdMerge")->click();
    ASSERT_EQ(Status(), "Merge completed.");
    // Fatal on failure, because the history file's name is cut from this caption: section(' ', -1)
    // takes whatever follows the last space.
    ASSERT_TRUE(caption.endsWith("M.TXT")) << caption.toStdString();
    const QString name = caption.section(' ', -1);
    const QString history = Q(testing_support::ReadFile(dir / ("start/History/" + name.toStdString())));
    // The padding after the label and the closing CRLF are part of the match, so a change to the
    // column layout of the history text fails here.
    EXPECT_TRUE(history.contains(" Filename            " + Q(dir / "start/Zip/movie.001") + "\r\n"));
    EXPECT_TRUE(history.contains(" Merge completed:    " + Q(dir / "out/movie.mkv") + "\r\n"));
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    // The entry is tab-separated: history file, rebuilt file, note. Only its start is compared,
    // which leaves further fields open.
    EXPECT_TRUE(ini.value("History/File1").toString().startsWith(name + "\tmovie.mkv\trebuilt"));
}

TEST_F(MergeTabWindow, DecliningTheReplaceQuestionKeepsTheOldFile) {
    testing_support::WriteFile(dir / "out/movie.mkv", "older");
    SplitIntoThree();
    SelectFirstPiece();
    ASSERT_TRUE(Find<QCheckBox>("SSCheck1MergeWarning")->isChecked()) << "asking is the default";
    // Stays empty if no question is shown, so the comparison with the target path also proves that
    // the window opened.
    QString asked;
    OnNextModal([&](QWidget* replace) {
        asked = replace->findChild<QLabel*>("lblLine1")->text();
        replace->findChild<QPushButton*>("cmdNo")->click();
    });
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_EQ(asked, Q(dir / "out/movie.mkv"));
    EXPECT_EQ(Status(), "Merge cancelled.");
    EXPECT_EQ(testing_support::ReadFile(dir / "out/movie.mkv"), "older");
}

TEST_F(MergeTabWindow, TargetFolderControls) {
    SplitIntoThree();
    SelectFirstPiece();
    // The box is toggled three times below: on gives the pieces' folder, off brings back the
    // remembered target, and on again without a selected piece gives an empty path.
    auto* same = Find<QCheckBox>("SSCheck1Merge");
    same->click();
    EXPECT_EQ(Text("txtPathMerge"), Q(dir / "start/Zip/"));
    EXPECT_FALSE(Find<QPushButton>("cmdBrowseMerge")->isEnabled());
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Settings/SameM").toString(), "1");
    ClickEntry("File2", "movie.001");
    EXPECT_EQ(Text("txtPathMerge"), Q(dir / "start/Zip/")) << "a selection follows the box";
    // Refreshing the list drops the selection, which sets up the last step, where the box is
    // ticked with no piece to take a folder from.
    Find<QPushButton>("cmdFileRefreshM")->click();
    EXPECT_EQ(Text("txtNameMerge"), "");
    // The remembered target must have survived the time the box was on, although the path field
    // showed the pieces' folder meanwhile.
    same->click();
    EXPECT_EQ(Text("txtPathMerge"), Q(dir / "out/"));
    same->click();
    EXPECT_EQ(Text("txtPathMerge"), "") << "no piece, no folder";
}

TEST_F(MergeTabWindow, PieceWithoutHeaderIsShownAndRefused) {
    // 600 bytes of one letter give a file that is named like a first piece but has no valid
    // header.
    testing_support::WriteFile(dir / "start/Zip/junk.001", std::string(600, 'j'));
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    ClickEntry("File2", "junk.001");
    EXPECT_EQ(Find<QLabel>("Lab6")->text(), "0");
    EXPECT_EQ(Text("txtFileNameMerge"), "");
    EXPECT_EQ(Status(), "Invalid Vantrel merge file");
    ASSERT_TRUE(Find<QPushButton>("cmdMerge")->isEnabled()) << "Start reads the header again";
    QString message;
    // Queued before the click. The text arrives in message while the click is still running, so it
    // can be compared as soon as the click returns.
    ExpectError(message);
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_EQ(message, Q(dir / "start/Zip/junk.001") + ": Invalid Vantrel merge file") << "the refusal names the piece";
    EXPECT_FALSE(QFile::exists(Q(dir / "out/junk")));
}

// The target name comes from the piece's header, so it is file content and not something the user
// typed. Only its last path component may be used: "../../escaped.txt" becomes "escaped.txt", and
// a name with nothing usable at its end, such as "sub/." or "name/", becomes empty and is refused.
TEST_F(MergeTabWindow, ForgedHeaderNameNeverLeadsOutOfTheTargetFolder) {
    // The target lies two levels down so that a climbing name would land inside the test folder:
    // "../../escaped.txt" seen from deep/er/out would end up in deep, where the listing below
    // would show it.
    QDir().mkpath(Q(dir / "deep/er/out"));
    window->Context().Settings->WriteSetting("Settings", "SameM", "0");
    struct Case {
        std::string Forged;
        QString Shown;
    };
    // The last name holds a NUL, so its length of 10 is passed explicitly; otherwise the string
    // would already end after "a" and the rest would never reach the header. The name shown must
    // stop at the NUL.
    const std::vector<Case> cases = {
        {"../../escaped.txt", "escaped.txt"}, {dir / "abs-escaped.txt", "abs-escaped.txt"}, {"..", ""},
        {"sub/.", ""}, {"name/", ""}, {std::string("a\0/../../x", 10), "a"}};
    for (const Case& c : cases) {
        const std::string& forged = c.Forged;
        SCOPED_TRACE(forged);
        // Each round begins with a newly split set, because the previous round rewrote the
        // headers.
        SplitIntoThree();
        // The same name goes into all three headers, so the pieces still agree with each other and
        // the name is the only thing under test.
        for (int i = 1; i <= 3; ++i)
            ForgeHeaderName(dir / ("start/Zip/movie" + stamina::PieceExtension(i)), forged);
        SelectFirstPiece();
        // Set after the selection, because selecting a piece fills in this field itself and would
        // overwrite the path.
        merge->findChild<QLineEdit*>("txtPathMerge")->setText(Q(dir / "deep/er/out/"));
        EXPECT_EQ(Text("txtFileNameMerge"), c.Shown);
        QString message;
        if (c.Shown.isEmpty()) ExpectError(message);
        Find<QPushButton>("cmdMerge")->click();
        if (c.Shown.isEmpty()) {
            EXPECT_EQ(message, "Target file name invalid");
            // Hidden entries are included, so a temporary file left behind under a dot name would
            // be noticed too.
            EXPECT_TRUE(QDir(Q(dir / "deep/er/out")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        } else {
            EXPECT_EQ(Status(), "Merge completed.");
            EXPECT_EQ(testing_support::ReadFile(dir / "deep/er/out/" + c.Shown.toStdString()), data);
            // The next round needs an empty target folder: a refused name is checked by finding
            // nothing in it.
            QFile::remove(Q(dir / "deep/er/out/") + c.Shown);
        }
        EXPECT_FALSE(QFile::exists(Q(dir / "abs-escaped.txt")));
        // The two folders above the target must hold nothing but the path down to it. A file that
        // climbed one level would show up in deep/er, one that climbed two in deep.
        EXPECT_EQ(QDir(Q(dir / "deep")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"er"});
        EXPECT_EQ(QDir(Q(dir / "deep/er")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"out"});
    }
}

// Writing the result over a piece of its own set would destroy the input, so the refusal has to
// come before the replace question and before any deletion.
TEST_F(MergeTabWindow, TheSetsOwnFirstPieceAsTargetIsRefusedBeforeAnythingIsDeleted) {
    SplitIntoThree();
    SelectFirstPiece();
    const std::string first = testing_support::ReadFile(dir / "start/Zip/movie.001");
    Find<QCheckBox>("SSCheck1Merge")->click();   // the pieces' own folder
    merge->findChild<QLineEdit*>("txtFileNameMerge")->setText("movie.001");
    // One handler serves both possible windows and tells them apart by the "No" button, which only
    // the replace question is expected to have.
    bool asked = false;
    QString message;
    OnNextModal([&](QWidget* window) {
        // The replace question would come first; a refusal is the only window wanted.
        asked = window->findChild<QPushButton*>("cmdNo") != nullptr;
        // Agrees to the deletion, so a check made too late would also show as a changed first
        // piece below.
        if (asked) window->findChild<QPushButton*>("cmdDelete")->click();
        else {
            message = window->findChild<QLabel*>("lblMessage")->text();
            window->findChild<QPushButton*>("cmdExit")->click();
        }
    });
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_FALSE(asked);
    EXPECT_EQ(message, Q(dir / "start/Zip/movie.001") + ": " +
                           QString::fromStdString(stamina::ErrorText(stamina::kTargetIsPiece)));
    EXPECT_EQ(testing_support::ReadFile(dir / "start/Zip/movie.001"), first);
    EXPECT_NE(Status(), "Merge completed.");
}

TEST_F(MergeTabWindow, SelectForMergeAndTheFolderButtons) {
    SplitIntoThree();
    QDir().mkpath(Q(dir / "other"));
    // A second copy in another folder shows that SelectForMerge takes the folder from the path it
    // is given and not from the one used before.
    ASSERT_TRUE(QFile::copy(Q(dir / "start/Zip/movie.001"), Q(dir / "other/movie.001")));
    ShowTab(shell::frmVantrel::Search);
    // A path that does not exist must leave the user on the current tab with just a status text.
    // The next call, with an existing piece, is the one that switches tabs.
    merge->SelectForMerge(Q(dir / "other/gone.001"));
    EXPECT_EQ(Status(), "File not found");
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->currentIndex(), shell::frmVantrel::Search);
    merge->SelectForMerge(Q(dir / "other/movie.001"));
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->currentIndex(), shell::frmVantrel::Merge);
    EXPECT_EQ(Text("txtFileMerge"), Q(dir / "other/movie.001"));
    EXPECT_TRUE(Find<QPushButton>("cmdMerge")->isEnabled());

    ShowTab(shell::frmVantrel::Split);
    // The start button depends on the tab shown as well as on the selection: it goes off here and
    // comes back with the merge tab, without a new selection.
    EXPECT_FALSE(Find<QPushButton>("cmdMerge")->isEnabled());
    // Carries the merge side's folder over to the split side's panel.
    Find<QPushButton>("cmdSelectMergeDir")->click();
    EXPECT_EQ(window->Page(shell::frmVantrel::Split)->PanelFolder(), Q(dir / "other/"));
    ShowTab(shell::frmVantrel::Merge);
    EXPECT_TRUE(Find<QPushButton>("cmdMerge")->isEnabled()) << "the piece is still selected";
    // A folder change on the merge side ends the selection.
    Find<QPushButton>("cmdSelectSplitDir")->click();
    EXPECT_FALSE(Find<QPushButton>("cmdMerge")->isEnabled());
    EXPECT_EQ(Text("txtNameMerge"), "");
}

TEST_F(MergeTabWindow, ReselectionAfterThePieceWasDeleted) {
    // One byte is enough, since a file without a valid header can still be selected, and this test
    // is only about which entry ends up selected.
    for (const char* name : {"a.001", "b.001", "c.001"}) testing_support::WriteFile(dir / ("start/Zip/" + std::string(name)), "x");
    ShowTab(shell::frmVantrel::Merge);
    Find<QPushButton>("cmdSelectSplitDir")->click();
    ClickEntry("File2", "c.001");
    // Deleted behind the window's back, so the name asked for next is still known to the list but
    // gone from the folder.
    QFile::remove(Q(dir / "start/Zip/c.001"));
    // False means that the named piece was not found. The selection moves to a remaining one, here
    // b.001, instead of staying on a file that is gone.
    EXPECT_FALSE(merge->SelectPieceInList("c.001"));
    EXPECT_EQ(Text("txtNameMerge"), "b.001");
    QFile::remove(Q(dir / "start/Zip/a.001"));
    QFile::remove(Q(dir / "start/Zip/b.001"));
    EXPECT_FALSE(merge->SelectPieceInList("b.001"));
    EXPECT_EQ(Text("txtNameMerge"), "");
    // Empty, not "0": a zero is shown for a selected piece without a header, while here nothing is
    // selected.
    EXPECT_EQ(Find<QLabel>("Lab6")->text(), "");
}

// Pieces on a removable disk: the Merge window asks for each one and checks the
// first file it lists, by name and by the piece's header.
class MergeFromRemovableDisk : public TabWindow {
protected:
    // The pieces are moved out of the start folder, so the stick is the only place the window can
    // find them. The first piece is inserted before SelectForMerge, which refuses a path that does
    // not exist.
    void SetUp() override {
        TabWindow::SetUp();
        SplitIntoThree();
        QDir().mkpath(Q(dir / "stick"));
        for (const char* piece : {"movie.001", "movie.002", "movie.003"})
            ASSERT_TRUE(QFile::rename(Q(dir / "start/Zip/") + piece, Aside(piece)));
        // Appended last, so tests can change the stick's kind through DriveTable.back().
        window->Context().DriveTable.push_back({Q(dir / "stick/"), '2'});
        Insert("movie.001");
        merge->SelectForMerge(Q(dir / "stick/movie.001"));
    }
    QString Aside(const char* piece) {
        // The folder has to exist before the first rename into it, and mkpath also succeeds when
        // it is already there.
        QDir().mkpath(Q(dir / "aside"));
        return Q(dir / "aside/") + piece;
    }
    // Swaps the disk: the stick holds one piece, under the given name.
    void Insert(const char* piece, const char* as = nullptr) {
        // Emptied first because the stick should hold one piece only and because QFile::copy does
        // not overwrite. Only files are removed; a subfolder would stay.
        for (const QString& old : QDir(Q(dir / "stick")).entryList(QDir::Files)) QFile::remove(Q(dir / "stick/") + old);
        // Copied, not moved, so the same piece can be inserted again later.
        ASSERT_TRUE(QFile::copy(Aside(piece), Q(dir / "stick/") + (as ? as : piece)));
    }
    static QString Listed(QWidget* window) {
        auto* list = window->findChild<QListWidget*>("lstFiles");
        return list->count() ? list->item(0)->text() : QString();
    }
    // The stick holds the whole set, after a file of the user's that sorts first.
    void InsertWholeSet() {
        // Insert clears the stick, so it has to come first; the other two pieces are then copied
        // in beside it.
        Insert("movie.001");
        for (const char* piece : {"movie.002", "movie.003"}) ASSERT_TRUE(QFile::copy(Aside(piece), Q(dir / "stick/") + piece));
        WriteFile(dir / "stick/a notes.txt", "the user's own file");
    }
    // What a Merge file(s) window asks for and what it picked: the prompt, the
    // selected entry and that entry's piece position.
    static QString Picked(QWidget* window) {
        // With no entry selected the middle part is empty, so the result keeps its three parts, as
        // in "Insert diskette 1 of 3 | movie.001 | 1 of 3".
        auto* entry = window->findChild<QListWidget*>("lstFiles")->currentItem();
        return window->findChild<QLabel*>("lblPrompt")->text() + " | " + (entry ? entry->text() : QString()) + " | " +
               window->findChild<QLabel*>("lblPosition")->text();
    }
    // Merges, or compares, with the stick left in the drive.
    QStringList RunFromTheStick(const char* start) {
        // Returns one string for each window in the order they opened. A refusal appears among
        // them as "error: " followed by its message, and the tests compare the whole sequence.
        return StartInEachDiskWindow([&] { Find<QPushButton>(start)->click(); }, Picked);
    }
};

TEST_F(MergeFromRemovableDisk, AsksForEachDiskAndRefusesTheWrongOne) {
    QStringList prompts, errors;
    QString message;
    // Presses OK with an error window expected and collects its text. Clearing the text afterwards
    // keeps a try without an error from being counted with the previous message.
    auto start = [&](QWidget* prompt) {
        ExpectError(message);
        prompt->findChild<QPushButton*>("cmdOK")->click();
        if (!message.isEmpty()) errors << message;
        message.clear();
    };
    // The handlers are defined from the last disk to the first, because each one queues the
    // handler of the window that follows it.
    std::function<void(QWidget*)> third = [&](QWidget* prompt) {
        prompts << prompt->findChild<QLabel*>("lblPrompt")->text();
        Insert("movie.003");
        prompt->findChild<QPushButton*>("cmdOK")->click();
    };
    // Makes three wrong tries in the same window before the right one, so it also shows that a
    // refusal leaves the window open for another disk.
    std::function<void(QWidget*)> second = [&](QWidget* prompt) {
        prompts << prompt->findChild<QLabel*>("lblPrompt")->text();
        start(prompt);                      // still the first disk in the drive
        Insert("movie.002", "MOVIE.002");   // names are compared with their case
        start(prompt);
        Insert("movie.003", "movie.002");   // the right name on another piece
        start(prompt);
        Insert("movie.002");
        // Queued only after the wrong tries, since an error window would otherwise be the next one
        // to open and would use up this handler.
        OnNextModal(third);
        prompt->findChild<QPushButton*>("cmdOK")->click();
    };
    OnNextModal([&](QWidget* prompt) {
        EXPECT_EQ(prompt->windowTitle(), "Merge file(s)");
        prompts << prompt->findChild<QLabel*>("lblPrompt")->text();
        EXPECT_EQ(prompt->findChild<QLabel*>("lblExpected")->text(), Q(dir / "stick/movie.001"));
        EXPECT_EQ(prompt->findChild<QLabel*>("lblTarget")->text(), Q(dir / "out/movie.mkv"));
        EXPECT_EQ(Listed(prompt), "movie.001");
        EXPECT_EQ(prompt->findChild<QLabel*>("lblPosition")->text(), "1 of 3");
        EXPECT_EQ(prompt->findChild<QLabel*>("lblName")->text(), "movie.mkv");
        OnNextModal(second);
        prompt->findChild<QPushButton*>("cmdOK")->click();
    });
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 3", "Insert diskette 2 of 3", "Insert diskette 3 of 3"}));
    // In the order of the tries: first disk still inserted, name in capitals, and piece 3 under
    // the name of piece 2. The third passes the name check and is caught only by its header.
    EXPECT_EQ(errors, (QStringList{"File name mismatch should be movie.002", "File name mismatch should be movie.002",
                                   Q(dir / "stick/movie.002") + ": Sequence number mismatch should be 2 of 3"}));
    EXPECT_EQ(Status(), "Merge completed.");
    EXPECT_EQ(testing_support::ReadFile(dir / "out/movie.mkv"), data);
}

TEST_F(MergeFromRemovableDisk, UnreadableDiskThenCancel) {
    QString listed, message;
    OnNextModal([&](QWidget* prompt) {
        // Takes the stick away while the window is open, so listing the folder again and starting
        // both meet a folder that is gone.
        ASSERT_TRUE(QDir(Q(dir / "stick")).removeRecursively());
        prompt->findChild<QPushButton*>("cmdView")->click();
        listed = Listed(prompt);
        ExpectError(message);
        prompt->findChild<QPushButton*>("cmdOK")->click();
        EXPECT_TRUE(prompt->isVisible()) << "a refused Start keeps the window open";
        prompt->findChild<QPushButton*>("cmdCancel")->click();
    });
    Find<QPushButton>("cmdMerge")->click();
    EXPECT_TRUE(listed.startsWith("Error: ")) << listed.toStdString();
    EXPECT_EQ(message, "Diskette not ready");
    EXPECT_EQ(Status(), "Merge cancelled.");
    EXPECT_FALSE(QFile::exists(Q(dir / "out/movie.mkv")));
}

// The whole set on one stick, network folder or folder of unknown kind, even behind
// more files than the window lists: each window picks its piece by name.
TEST_F(MergeFromRemovableDisk, TheWholeSetIsMergedAndComparedFromOneStick) {
    InsertWholeSet();
    const QStringList picked{"Insert diskette 1 of 3 | movie.001 | 1 of 3", "Insert diskette 2 of 3 | movie.002 | 2 of 3",
                             "Insert diskette 3 of 3 | movie.003 | 3 of 3"};
    // Taken from the file that was split, so the comparison further down is measured against the
    // source and not against the merged copy.
    const QString crc = platform::GetCrc32Text(Q(dir / "start/Zip/movie.mkv"));
    struct Case {
        char Kind;
        int MoreFiles;   // of the user's, sorting before the pieces
    };
    // The case with extra files comes last because they stay on the stick. They are named
    // a1000.txt to a1149.txt and so sort before every piece.
    for (const Case& c : {Case{'2', 0}, Case{'4', 0}, Case{'0', 0}, Case{'2', 150}}) {
        SCOPED_TRACE(std::string(1, c.Kind) + " with " + std::to_string(c.MoreFiles) + " more files");
        for (int i = 0; i < c.MoreFiles; ++i) WriteFile(dir / ("stick/a" + std::to_string(1000 + i) + ".txt"), "x");
        window->Context().DriveTable.back().Kind = c.Kind;
        QFile::remove(Q(dir / "out/movie.mkv"));
        ShowTab(shell::frmVantrel::Merge);
        EXPECT_EQ(RunFromTheStick("cmdMerge"), picked);
        EXPECT_EQ(Status(), "Merge completed.");
        // Compared as a plain condition so that a failure does not print the whole file contents.
        EXPECT_TRUE(ReadFile(dir / "out/movie.mkv") == data);
        ShowTab(shell::frmVantrel::Compare);
        EXPECT_EQ(RunFromTheStick("cmdCompare"), picked);
        EXPECT_EQ(Text("txtCompareResults"), "CRC32 values are equal: " + crc);
    }
}

// Piece 2 is missing, or something else carries a name like it: a folder, a pipe
// that would block a reader, the name in capitals.
TEST_F(MergeFromRemovableDisk, APieceMissingFromTheStickIsAskedForByName) {
    InsertWholeSet();
    const QString asked = "Insert diskette 2 of 3 | ";
    // With no entry named movie.002 the window falls back to the first file, the user's notes,
    // which has no valid header; starting then fails on the name.
    const QString absent = asked + "a notes.txt | Invalid Vantrel merge file";
    const QString mismatch = "error: File name mismatch should be movie.002";
    struct Case {
        const char* What;
        std::function<void(const std::string&)> Plant;
        QStringList Seen;   // after the first window
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, {absent, mismatch}},
        {"a folder", [](const std::string& at) { QDir().mkdir(Q(at)); }, {absent, mismatch}},
        {"capitals", [this](const std::string&) { QFile::copy(Aside("movie.002"), Q(dir / "stick/MOVIE.002")); },
         {absent, mismatch}},
        {"a pipe", [](const std::string& at) { ::mkfifo(at.c_str(), 0600); },
         {asked + "movie.002 | Invalid Vantrel merge file",
          "error: " + Q(dir / "stick/movie.002") + ": Sequence number mismatch should be 2 of 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Clears whatever the round before planted, and in the first round the real piece. rmdir
        // takes only a folder and remove only a file or pipe, so the calls that do not apply
        // simply fail.
        QDir().rmdir(Q(dir / "stick/movie.002"));
        QFile::remove(Q(dir / "stick/movie.002"));
        QFile::remove(Q(dir / "stick/MOVIE.002"));
        c.Plant(dir / "stick/movie.002");
        EXPECT_EQ(RunFromTheStick("cmdMerge"), QStringList{"Insert diskette 1 of 3 | movie.001 | 1 of 3"} + c.Seen);
        EXPECT_EQ(Status(), "Merge cancelled.");
        EXPECT_FALSE(QFile::exists(Q(dir / "out/movie.mkv")));
    }
}

// The target's disk fills up while the first piece is joined from the stick: the
// error, the same disk asked for again, Cancel, and the target folder as it was.
TEST_F(MergeFromRemovableDisk, ATargetDiskFullHalfWayKeepsWhatWasThere) {
    SmallDisk disk(1 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "needs root for a tmpfs mount";
    InsertWholeSet();
    // Written before the filler, which then takes exactly the space that is left.
    WriteFile(disk / "movie.mkv", "older");
    WriteFile(disk / "filler", std::string(static_cast<size_t>(disk.FreeBytes()), 'f'));
    ASSERT_LT(disk.FreeBytes(), 1000) << "less room than one piece";
    // Turns the replace question off, so the merge may overwrite the old file without asking. That
    // the old file survives is then due to the failed merge and not to an answer.
    if (Find<QCheckBox>("SSCheck1MergeWarning")->isChecked()) Find<QCheckBox>("SSCheck1MergeWarning")->click();
    merge->findChild<QLineEdit*>("txtPathMerge")->setText(Q(disk.Path() + "/"));
    const QStringList seen = RunFromTheStick("cmdMerge");
    // Fatal on failure, because the entries are indexed below.
    ASSERT_EQ(seen.size(), 3) << seen.join('\n').toStdString();
    EXPECT_EQ(seen[0], "Insert diskette 1 of 3 | movie.001 | 1 of 3");
    EXPECT_TRUE(seen[1].startsWith("error: ")) << seen[1].toStdString();
    EXPECT_EQ(seen[2], seen[0]) << "the same disk asked for again";
    EXPECT_EQ(Status(), "Merge cancelled.");
    EXPECT_EQ(ReadFile(disk / "movie.mkv"), "older");
    // Hidden entries are listed as well, so a half-written temporary file would fail the test.
    EXPECT_EQ(QDir(Q(disk.Path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"filler", "movie.mkv"}));
}

// A real diskette holds one piece: its first entry must be the piece asked for.
TEST_F(MergeFromRemovableDisk, ARealDisketteKeepsTheFirstEntryRule) {
    InsertWholeSet();
    // Without the notes file, movie.001 sorts first. The second window therefore still picks
    // movie.001 although movie.002 is on the disk, and starting is refused.
    QFile::remove(Q(dir / "stick/a notes.txt"));
    window->Context().DriveTable.back().Kind = '1';
    EXPECT_EQ(RunFromTheStick("cmdMerge"),
              (QStringList{"Insert diskette 1 of 3 | movie.001 | 1 of 3", "Insert diskette 2 of 3 | movie.001 | 1 of 3",
                           "error: File name mismatch should be movie.002"}));
    EXPECT_EQ(Status(), "Merge cancelled.");
}

TEST_F(MergeFromRemovableDisk, VerifyLooksAtThePiecesTheStickHolds) {
    InsertWholeSet();
    stamina::SplitHeader header{};
    // The date is read from the piece's own header, so the expected rows do not depend on a fixed
    // text.
    ASSERT_TRUE(merge::ReadSplitHeader(Q(dir / "stick/movie.001"), header));
    const QString date = merge::HeaderDateGeneral(header);
    // arg(i) fills both places marked %1, so verified(2) gives "movie.002|2 of 3|movie.mkv|", then
    // the date and an empty last column.
    auto verified = [&](int i) { return QString("movie.00%1|%1 of 3|movie.mkv|%2|").arg(i).arg(date); };
    const QString first = "movie.001|1 of 3|movie.mkv|" + date + "|";
    EXPECT_EQ(VerifyRowsShown(true), (QStringList{first, verified(2), verified(3), "No Error(s)| | | |"}));
    const QString prefix = "Print request completed. ";
    ASSERT_TRUE(Status().startsWith(prefix)) << Status().toStdString();
    // The rest of the status text is the path of the PDF, which is turned into text below to look
    // for a row of the grid.
    const QString pdf = Status().mid(prefix.size());
    EXPECT_TRUE(pdf.startsWith(Q(dir / "start/Reports/"))) << pdf.toStdString();
    ASSERT_EQ(RunProgram({"pdftotext", "-layout", pdf.toStdString(), dir / "verify.txt"}), 0);
    EXPECT_TRUE(Q(ReadFile(dir / "verify.txt")).contains("movie.003")) << "the PDF holds the grid";

    // A gap before a piece that is present counts as an error. Once piece 3 is gone too, the same
    // missing piece 2 is reported as being on another disk and the error count stays at none.
    QFile::remove(Q(dir / "stick/movie.002"));
    EXPECT_EQ(VerifyRowsShown(), (QStringList{first, "movie.002| | |File not found|", verified(3), "1 Error(s)| | | |"}));
    QFile::remove(Q(dir / "stick/movie.003"));
    EXPECT_EQ(VerifyRowsShown(), (QStringList{first, "movie.002| | |File is on diskette|",
                                              "movie.003| | |File is on diskette|", "No Error(s)| | | |"}))
        << "a set spread over several sticks";
}

// A real network share (a FUSE mount the mount table shows as sshfs) that holds the
// whole set: the start-up scan lists it as a network drive, and the set is verified
// and merged from it in one go.
class MergeFromNetworkShare : public TabWindow {
protected:
    void SetUp() override {
        QDir().mkpath(Q(dir / "server"));
        // The mount has to be in place before TabWindow::SetUp, because the drive scan at start-up
        // is what enters it in the drive table.
        share = std::make_unique<NetworkMount>(dir / "server");
        if (!share->Mounted()) GTEST_SKIP() << "needs root and bindfs for a FUSE mount";
        TabWindow::SetUp();
    }
    // Held by the fixture so that the share stays mounted for the whole test body; a pointer,
    // because the mount is made in SetUp and not at construction.
    std::unique_ptr<NetworkMount> share;
};

TEST_F(MergeFromNetworkShare, TheWholeSetIsVerifiedAndMergedFromTheShare) {
    SplitIntoThree();
    // The share is a separate file system; QFile::rename falls back to copying and deleting where
    // a plain rename is not possible.
    for (const char* piece : {"movie.001", "movie.002", "movie.003"})
        ASSERT_TRUE(QFile::rename(Q(dir / "start/Zip/") + piece, Q(*share / piece)));
    // Checked first, because the table entry comes from the start-up scan here and is not added by
    // hand as in the disk tests.
    ASSERT_EQ(shell::DriveKindInTable(window->Context().DriveTable, Q(share->Path())), '4');
    merge->SelectForMerge(Q(*share / "movie.001"));
    QStringList rows;
    OnNextModal([&](QWidget* verify) {
        auto* grid = verify->findChild<shell::FlexGrid*>("grdVerify");
        // Row 0 is skipped as the heading. Column 1 holds the position, and the closing summary
        // row has a single blank there, hence the " " at the end of the expected list.
        for (int r = 1; r < grid->Rows(); ++r) rows << grid->TextMatrix(r, 1);
        verify->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdVerify")->click();
    EXPECT_EQ(rows, (QStringList{"1 of 3", "2 of 3", "3 of 3", " "})) << "every piece read from the share";
    // Notes just the selected entry of each window. Exactly three names in order mean one window
    // for each piece and no refusal in between.
    const QStringList seen = StartInEachDiskWindow([&] { Find<QPushButton>("cmdMerge")->click(); }, [](QWidget* w) {
        return w->findChild<QListWidget*>("lstFiles")->currentItem()->text();
    });
    EXPECT_EQ(seen, (QStringList{"movie.001", "movie.002", "movie.003"}));
    EXPECT_EQ(Status(), "Merge completed.");
    EXPECT_TRUE(ReadFile(dir / "out/movie.mkv") == data);
}
