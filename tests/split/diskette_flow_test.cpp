/*
 * Runs the split windows as a user would, over a file of 2,340 bytes and a temporary folder
 * entered in the drive table as a stick. One group of tests goes through the window that asks for
 * a disk before each piece; the other goes through QuickSplit, which writes pieces without headers
 * to a fixed drive. Both windows are modal, so a test registers its answers with OnNextModal
 * before the click that opens them and checks the outcome once that click returns. Errors and
 * trash requests are recorded and read back from the recorders.
 */
#include "vantrel_main_window.h"
#include "failure_print.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "scripted_dialogs.h"
#include "recovery.h"
#include "split_tab.h"
#include "stamina.h"
#include "main_window.h"
#include "plain_set.h"
#include "plain_set_files.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace testing_support;

namespace {

// Holds the common start: movie.mkv selected, pieces of 1000 bytes, and the stick folder as
// target. A piece spends 512 bytes on its header and carries up to 488 of data, so 2,340 bytes
// make four full pieces and a fifth with 388.
class SplitToDisks : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(Q(dir / "start/Zip"));
        QDir().mkpath(Q(dir / "stick"));
        data = RandomBytes(5 * 488 - 100, 3);   // five pieces of 1000 bytes
        WriteFile(dir / "start/Zip/movie.mkv", data);
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        // The fixture takes over the window itself and keeps plain pointers to the recorder and
        // the scripted dialogs, through which the tests see what the window asked for.
        MainWindow main = OpenMainWindow(true);
        window = std::move(main.Window);
        shell = main.Shell;
        dialogs = main.Dialogs;
        // The kind decides which rules apply in these tests: '1' is a diskette, '2' a stick and
        // '3' a fixed drive.
        window->Context().DriveTable.push_back({Q(dir / "stick/"), '2'});
        tab = static_cast<split::SplitTab*>(window->Page(shell::frmVantrel::Split));
        ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "start/Zip/movie.mkv")));
        Field("txtSegSize")->setText("1000");
        window->findChild<QPushButton*>("cmdRefresh")->click();
        auto* same = window->findChild<QCheckBox*>("SSCheck1");
        // click() and not setChecked(), because only a click emits clicked(); the test before it
        // keeps an unticked box from being ticked.
        if (same->isChecked()) same->click();
        // The target is stored after the box is off, and the file is selected again after that;
        // the first test asserts that the path box then shows the stick.
        window->Context().Settings->WriteSetting("Settings", "Output", Q(dir / "stick/"));
        tab->SelectFileInList("movie.mkv");
    }
    void TearDown() override {
        // The window goes first, while the configuration it was opened with is still in place.
        window.reset();
        own.reset();
    }
    QLineEdit* Field(const char* name) { return window->findChild<QLineEdit*>(name); }
    QString Status() { return window->findChild<QLabel*>("Lab11")->text(); }
    static QString Text(QWidget* w, const char* label) { return w->findChild<QLabel*>(label)->text(); }
    static void Press(QWidget* w, const char* button) { w->findChild<QPushButton*>(button)->click(); }
    // A QuickSplit of the selected file at `size` into the fixed drive's Zip folder, as
    // the window is used; what its message line said at the end.
    QString QuickSplitMessage(const QString& size) {
        const QString fixed = Q(dir / "start/Zip/");
        // Adds an entry on each call, so two calls leave the same drive in the table twice.
        window->Context().DriveTable.push_back({fixed, '3'});
        QString message;
        OnNextModal([&](QWidget* w) {
            w->findChild<QLineEdit*>("txtSize")->setText(size);
            // setText() does not emit textEdited, the signal for typing, so it is emitted by hand
            // as if the user had typed the size.
            emit w->findChild<QLineEdit*>("txtSize")->textEdited(size);
            w->findChild<QLineEdit*>("txtTarget")->setText(fixed);
            Press(w, "cmdStart");
            // The split runs inside the click, so its closing message can be read before Exit
            // closes the window.
            message = Text(w, "lblMessage");
            Press(w, "cmdExit");
        });
        window->findChild<QPushButton*>("cmdbuildQSplit")->click();
        return message;
    }

    TempDir dir;
    std::string data;
    std::unique_ptr<OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    // This member does not get in the way of the namespace of the same name: a name before :: is
    // looked up among namespaces and types, so shell::frmVantrel still works inside the class.
    RecordingShell* shell = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    split::SplitTab* tab = nullptr;
};

}  // namespace

TEST_F(SplitToDisks, OneWindowPerPieceAndCancelOnTheThird) {
    ASSERT_EQ(Field("txtPath")->text(), Q(dir / "stick/"));
    QStringList prompts;
    // A named std::function, so that the handler can register itself again for the next window.
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        prompts << Text(w, "lblPrompt");
        EXPECT_EQ(w->windowTitle(), "Split file");
        if (prompts.size() == 3) return Press(w, "cmdCancel");
        // Registered before Start is pressed, since the next disk's window may open before that
        // click returns.
        OnNextModal(answer);
        Press(w, "cmdStart");
    };
    OnNextModal(answer);
    window->findChild<QPushButton*>("cmdSplit")->click();
    EXPECT_EQ(prompts, (QStringList{"Insert diskette 1 of 5", "Insert diskette 2 of 5", "Insert diskette 3 of 5"}));
    EXPECT_EQ(Status(), "Split cancelled.");
    // The cancel does not undo the two pieces already written.
    EXPECT_TRUE(QFile::exists(Q(dir / "stick/movie.001")));
    EXPECT_TRUE(QFile::exists(Q(dir / "stick/movie.002")));
    EXPECT_FALSE(QFile::exists(Q(dir / "stick/movie.003")));
}

// After the five pieces, the recovery piece asks for its own disk in the same window,
// which checks the disk's free space for it as for a piece.
TEST_F(SplitToDisks, TheRecoveryPieceAsksForItsDisk) {
    window->findChild<QSpinBox*>("txtRecovery")->setValue(1);
    QStringList prompts;
    QString piece, refusal;
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        prompts << Text(w, "lblPrompt");
        if (prompts.size() < 6) {
            OnNextModal(answer);
            return Press(w, "cmdStart");
        }
        piece = Text(w, "lblPiece");
        stamina::DriveRecord drive;
        ASSERT_EQ(stamina::DxDriveInfo((dir / "stick/"), drive), stamina::Failure{});
        // One TiB above the free space cannot fit. The size is taken from the settings when Start
        // is pressed, so the refusal leaves the window open and the same button succeeds once 1000
        // is put back.
        window->Context().Settings->WriteSetting("Settings", "Size", QString::number(drive.FreeBytes + (1LL << 40)));
        Press(w, "cmdStart");
        // value(0) gives an empty string if no error was reported, where an index would be out of
        // range.
        refusal = dialogs->Errors.value(0);
        window->Context().Settings->WriteSetting("Settings", "Size", "1000");
        Press(w, "cmdStart");
    };
    OnNextModal(answer);
    window->findChild<QPushButton*>("cmdSplit")->click();
    // Fatal, because last() below must not be called on an empty list.
    ASSERT_EQ(prompts.size(), 6);
    EXPECT_EQ(prompts.last(), "Insert diskette for recovery piece 1 of 1");
    EXPECT_EQ(piece, Q(dir / "stick/movie.r01"));
    EXPECT_TRUE(refusal.startsWith("File will not fit on target drive free space available is ")) << refusal.toStdString();
    EXPECT_EQ(Status(), "Split completed.");
    stamina::RecoveryInfo info;
    // Read back from the disk: the recovery piece itself records how many data pieces it belongs
    // to.
    ASSERT_EQ(stamina::ReadRecoveryInfo(dir / "stick/movie.r01", info), stamina::Failure{});
    EXPECT_EQ(info.DataPieces, 5);
    EXPECT_EQ(ReadFile(dir / "stick/movie.r01").size(), 1000u) << "a recovery piece is no larger than a piece";
}

// A stick that holds the whole set: one Split file window per piece, the same stick
// left in the drive, each window listing the pieces written before it.
TEST_F(SplitToDisks, TheWholeSetOntoOneStick) {
    // Counts as one file on the stick, which is why window i reports i files: this one and the i -
    // 1 pieces before it.
    WriteFile(dir / "stick/notes.txt", "the user's own file");
    QStringList seen;
    std::function<void(QWidget*)> answer = [&](QWidget* w) {
        seen << Text(w, "lblPrompt") + " | " + Text(w, "lblFiles");
        // No handler is left waiting after the fifth window, where it could answer some later
        // dialog.
        if (seen.size() < 5) OnNextModal(answer);
        Press(w, "cmdStart");
    };
    OnNextModal(answer);
    window->findChild<QPushButton*>("cmdSplit")->click();
    QStringList expected;
    for (int i = 1; i <= 5; ++i)
        expected << QString("Insert diskette %1 of 5 | # files on diskette:   %2").arg(i).arg(i);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Status(), "Split completed.");
    std::string joined;
    // Cuts the 512-byte header off each piece; 4 x 488 + 388 bytes remain, the 2,340 of the
    // source.
    for (int i = 1; i <= 5; ++i) joined += ReadFile(dir / ("stick/movie" + stamina::PieceExtension(i))).substr(512);
    // Compared as a bool, so a mismatch does not print the random bytes.
    EXPECT_TRUE(joined == data) << "the pieces after their headers are the file";
    EXPECT_EQ(ReadFile(dir / "stick/notes.txt"), "the user's own file");
    // The expected text is upper-case hex without leading zeros, as QString::number produces it.
    EXPECT_EQ(Field("txtCRC32")->text(), QString::number(stamina::DxFileCRC32(dir / "start/Zip/movie.mkv").Value, 16).toUpper())
        << "the CRC32 box stays filled";
}

// The checks share one window and run in a fixed order: a size too large, an unreadable disk,
// Delete, a size that fits, then Format on a stick. Errors are moved to `errors` and cleared after
// each stage, so the three entries keep that order.
TEST_F(SplitToDisks, TheWindowsChecksBeforeAPiece) {
    WriteFile(dir / "stick/old.txt", "old");
    QString fitLine, filesLine, listed;
    QStringList errors;
    OnNextModal([&](QWidget* w) {
        filesLine = Text(w, "lblFiles");
        listed = w->findChild<QListWidget*>("lstFiles")->item(0)->text();
        stamina::DriveRecord drive;
        ASSERT_EQ(stamina::DxDriveInfo((dir / "stick/"), drive), stamina::Failure{});
        // Far more than the disk holds does not fit. (Other tests write to the same disk
        // meanwhile, so the free space moves; the exact boundary is tested on FitsOnDisk.)
        window->Context().Settings->WriteSetting("Settings", "Size", QString::number(drive.FreeBytes + (1LL << 40)));
        Press(w, "cmdStart");
        errors << dialogs->Errors;
        dialogs->Errors.clear();
        // Unreadable: the list shows the error and Start stays blocked.
        QDir().rename(Q(dir / "stick"), Q(dir / "away"));
        // With its folder renamed the disk cannot be read; Start reports that and leaves the
        // window open for another try.
        Press(w, "cmdStart");
        EXPECT_TRUE(w->findChild<QListWidget*>("lstFiles")->item(0)->text().startsWith("Error: "));
        errors << dialogs->Errors;
        dialogs->Errors.clear();
        QDir().rename(Q(dir / "away"), Q(dir / "stick"));
        AnswerNextModal("Continue");   // a stick: asked first
        Press(w, "cmdDelete");
        EXPECT_EQ(Text(w, "lblFiles"), "# files on diskette:   0");
        // A piece well within the free space fits.
        window->Context().Settings->WriteSetting("Settings", "Size", "1000");
        // The setting was changed from outside the window, so Refresh is pressed before the fit
        // line is read.
        Press(w, "cmdRefresh");
        fitLine = Text(w, "lblFit");
        Press(w, "cmdFormat");   // not a diskette drive
        errors << dialogs->Errors;
        dialogs->Errors.clear();
        Press(w, "cmdCancel");
    });
    window->findChild<QPushButton*>("cmdSplit")->click();
    EXPECT_EQ(filesLine, "# files on diskette:   1");
    EXPECT_EQ(listed, "old.txt");
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].startsWith("File will not fit on target drive free space available is ")) << errors[0].toStdString();
    EXPECT_EQ(errors[1], "Diskette not ready");
    EXPECT_EQ(errors[2], "Invalid diskette drive " + Q(dir / "stick/"));
    EXPECT_EQ(fitLine, "File will fit on target drive.");
    EXPECT_FALSE(QFile::exists(Q(dir / "stick/old.txt"))) << "Delete empties the disk";
    EXPECT_EQ(Status(), "Split cancelled.");
}

// The file being split lies in the target folder beside two other files.
TEST_F(SplitToDisks, DeleteAsksOnAStickAndNeverTakesTheFileBeingSplit) {
    WriteFile(dir / "stick/movie.mkv", data);
    WriteFile(dir / "stick/notes.txt", "notes");
    // A name that looks like an option and holds a space and a star: it has to reach the trash as
    // one literal path.
    WriteFile(dir / "stick/-rf *", "odd name");
    ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "stick/movie.mkv")));
    QStringList question;
    OnNextModal([&](QWidget* w) {
        // Declined: nothing goes.
        OnNextModal([&](QWidget* ask) {
            auto* list = ask->findChild<QListWidget*>("lstSummary");
            for (int i = 0; i < list->count(); ++i) question << list->item(i)->text();
            // Qualified because the fixture's own Press would be found first, and that one looks a
            // button up by its object name, such as cmdCancel.
            testing_support::Press(ask, "Cancel");
        });
        Press(w, "cmdDelete");
        // After the refusal nothing may have reached the trash, and the three files are still
        // counted, the one being split among them.
        EXPECT_TRUE(shell->Calls.isEmpty());
        EXPECT_EQ(Text(w, "lblFiles"), "# files on diskette:   3");
        AnswerNextModal("Continue");
        Press(w, "cmdDelete");
        EXPECT_EQ(Text(w, "lblFiles"), "# files on diskette:   1");
        Press(w, "cmdCancel");
    });
    window->findChild<QPushButton*>("cmdSplit")->click();
    // Only the two other files are counted as going; the third is named as staying, so the user
    // sees why the folder will not be empty.
    EXPECT_EQ(question, (QStringList{"Move the 2 files in", Q(dir / "stick/"), "to the trash?", " ",
                                     "The file being split stays: movie.mkv"}));
    // Sorted, so the check does not depend on the order in which the files are handed over; '-'
    // comes before 'n'.
    shell->Calls.sort();
    EXPECT_EQ(shell->Calls, (QStringList{"trash " + Q(dir / "stick/-rf *"), "trash " + Q(dir / "stick/notes.txt")}));
    EXPECT_EQ(ReadFile(dir / "stick/movie.mkv"), data);
}

// The file menu's single delete takes any other file of the folder, never the one
// being split.
TEST_F(SplitToDisks, DeleteTheFileNeverTakesTheFileBeingSplit) {
    WriteFile(dir / "stick/movie.mkv", data);
    WriteFile(dir / "stick/old.txt", "old");
    ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "stick/movie.mkv")));
    int deletes = 0;
    OnNextModal([&](QWidget* w) {
        auto* list = w->findChild<QListWidget*>("lstFiles");
        for (const char* name : {"old.txt", "movie.mkv"}) {
            // The menu acts on the list's current item, so it is set before the action is
            // triggered.
            list->setCurrentItem(list->findItems(name, Qt::MatchExactly).value(0));
            for (QAction* action : w->findChild<QMenu*>()->actions()) {
                if (action->text() != "&Delete the file") continue;
                action->trigger();
                // Counts the triggers, so the test cannot pass for movie.mkv merely because the
                // menu entry was absent.
                ++deletes;
            }
        }
        Press(w, "cmdCancel");
    });
    window->findChild<QPushButton*>("cmdSplit")->click();
    ASSERT_EQ(deletes, 2);
    EXPECT_FALSE(QFile::exists(Q(dir / "stick/old.txt")));
    EXPECT_EQ(ReadFile(dir / "stick/movie.mkv"), data);
    // Deleting old.txt raises no error; the single entry is the refusal for movie.mkv.
    EXPECT_EQ(dialogs->Errors, QStringList{"The file being split stays: movie.mkv"});
}

TEST_F(SplitToDisks, DeleteEmptiesARealDisketteWithoutAQuestionButKeepsTheFileBeingSplit) {
    // The last entry is the one SetUp added, turned here from a stick into a diskette.
    window->Context().DriveTable.back().Kind = '1';
    WriteFile(dir / "stick/movie.mkv", data);
    WriteFile(dir / "stick/old.txt", "old");
    ASSERT_TRUE(tab->SelectFileForSplit(Q(dir / "stick/movie.mkv")));
    OnNextModal([&](QWidget* w) {
        // No answer is registered for a question, as none is expected for a diskette.
        Press(w, "cmdDelete");
        Press(w, "cmdCancel");
    });
    window->findChild<QPushButton*>("cmdSplit")->click();
    EXPECT_FALSE(QFile::exists(Q(dir / "stick/old.txt")));
    EXPECT_EQ(ReadFile(dir / "stick/movie.mkv"), data);
    EXPECT_TRUE(shell->Calls.isEmpty()) << "not through the trash";
}

TEST_F(SplitToDisks, QuickSplitRefusalsAndAPlainSplit) {
    // Tries one size and target in a fresh window and returns the errors raised. The list is
    // emptied first, so each result belongs to that run alone; after a refusal the window is still
    // open and Exit closes it.
    auto quick = [&](const QString& size, const QString& target) {
        OnNextModal([size, target](QWidget* w) {
            w->findChild<QLineEdit*>("txtSize")->setText(size);
            emit w->findChild<QLineEdit*>("txtSize")->textEdited(size);
            w->findChild<QLineEdit*>("txtTarget")->setText(target);
            Press(w, "cmdStart");
            Press(w, "cmdExit");
        });
        dialogs->Errors.clear();
        window->findChild<QPushButton*>("cmdbuildQSplit")->click();
        return dialogs->Errors;
    };
    const QString fixed = Q(dir / "start/Zip/");
    window->Context().DriveTable.push_back({fixed, '3'});
    EXPECT_EQ(quick("2", fixed), QStringList{"Max file splits is 999"}) << "1,170 pieces";
    EXPECT_EQ(quick("0", fixed), QStringList{"Select the desired file split size"});
    // The stick folder is in the drive table as '2', so it is refused although the size is fine.
    EXPECT_EQ(quick("1000", Q(dir / "stick/")), QStringList{"Can split files to fixed drives only"});
    EXPECT_EQ(quick("1000", fixed), QStringList{});
    // QuickSplit pieces carry no header: 2,340 - 2 x 1000 = 340.
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie.003").size(), 340u);
    EXPECT_TRUE(QFile::exists(Q(dir / "start/Zip/movie.bat")));
    EXPECT_EQ(window->Context().Settings->ReadSetting("Settings", "Output4Z", ""), "1000") << "stored on exit";
    EXPECT_TRUE(window->findChild<QPushButton*>("cmdSplit")->isEnabled()) << "the file is selected again";
}

// The QuickSplit size box reads sizes as the Split tab's box does; the prompt for a
// size shows only while none is typed.
TEST_F(SplitToDisks, QuickSplitTakesSizesWithUnitsAndThePromptGoes) {
    const QString fixed = Q(dir / "start/Zip/");
    window->Context().DriveTable.push_back({fixed, '3'});
    QStringList prompts;
    OnNextModal([&](QWidget* w) {
        auto* size = w->findChild<QLineEdit*>("txtSize");
        // Text that is no size leaves the prompt up and the count empty; 1K is 1024 bytes, and
        // 2340 / 1024 rounds up to 3 pieces.
        for (const QString& typed : {QString("abc"), QString("1K")}) {
            size->setText(typed);
            emit size->textEdited(typed);
            prompts << w->findChild<QLabel*>("lblMessage")->text() + "|" + w->findChild<QLineEdit*>("txtCount")->text();
        }
        w->findChild<QLineEdit*>("txtTarget")->setText(fixed);
        Press(w, "cmdStart");
        Press(w, "cmdExit");
    });
    window->findChild<QPushButton*>("cmdbuildQSplit")->click();
    EXPECT_EQ(prompts, (QStringList{"Select the desired file split size|", "|3"}));
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join("; ").toStdString();
    // Two full pieces take 2,048 bytes, which leaves 292 for the third.
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie.003").size(), 2340u - 2048u);
    EXPECT_EQ(window->Context().Settings->ReadSetting("Settings", "Output4Z", ""), "1024") << "stored as its bytes";
}

TEST_F(SplitToDisks, QuickSplitAsksBeforeReplacingFilesItDidNotWrite) {
    const QString fixed = Q(dir / "start/Zip/");
    window->Context().DriveTable.push_back({fixed, '3'});
    // Both names clash with QuickSplit's output but are treated differently. A piece's name is
    // fixed by the set, so replacing movie.002 needs consent; the script can take another name, so
    // movie.sh is kept and does not appear in the question.
    WriteFile(dir / "start/Zip/movie.002", "the user's own file");
    WriteFile(dir / "start/Zip/movie.sh", "#!/bin/sh\necho mine\n");
    QStringList messages, question;
    // The question is first declined, then accepted in a second window over the same files.
    for (const QString answer : {"Cancel", "Continue"}) {
        OnNextModal([&](QWidget* w) {
            w->findChild<QLineEdit*>("txtSize")->setText("1000");
            emit w->findChild<QLineEdit*>("txtSize")->textEdited("1000");
            w->findChild<QLineEdit*>("txtTarget")->setText(fixed);
            // Registered inside the outer handler, once the QuickSplit window is up, so that it
            // answers the question and not the window.
            OnNextModal([&](QWidget* ask) {
                auto* list = ask->findChild<QListWidget*>("lstSummary");
                // Holds the lines of the latest round alone, as both rounds must ask the same
                // thing.
                question.clear();
                for (int i = 0; i < list->count(); ++i) question << list->item(i)->text();
                testing_support::Press(ask, answer);
            });
            Press(w, "cmdStart");
            messages << Text(w, "lblMessage");
            Press(w, "cmdExit");
        });
        window->findChild<QPushButton*>("cmdbuildQSplit")->click();
        EXPECT_EQ(question, (QStringList{"These files in " + fixed, "were not written by QuickSplit for movie.mkv:",
                                         "movie.002", " ", "Replace them with the pieces?"}));
        if (answer == "Cancel") {
            // The name movie.001 was free, so its absence shows that the question comes before the
            // first write.
            EXPECT_FALSE(QFile::exists(Q(dir / "start/Zip/movie.001"))) << "nothing written";
        }
    }
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "QuickSplit cancelled: the files are kept.");
    EXPECT_EQ(messages[1], "Split completed - use the batch (.bat) file to rebuild.\n"
                           "Checksum file: movie.crc\n"
                           "movie.sh is kept: the shell script is named movie_2.sh");
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie.sh"), "#!/bin/sh\necho mine\n");
    // After consent the user's text is replaced by the raw second thousand bytes of the source.
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie.002"), data.substr(1000, 1000));
    EXPECT_TRUE(QFileInfo(Q(dir / "start/Zip/movie_2.sh")).isExecutable());
}

// QuickSplit's pieces come with a .crc file that the set reads back as its checksum
// file; a .crc of the user's under that name is kept and the window says so.
// A QuickSplit with fewer pieces than an earlier one of the file names the pieces
// left from the longer set.
TEST_F(SplitToDisks, AShorterQuickSplitNamesThePiecesLeftFromALongerOne) {
    // 2,340 bytes make 5 pieces of 500 but 3 of 1000, so the second run overwrites 001 to 003 and
    // leaves 004 and 005. It needs no consent, as those pieces came from QuickSplit itself.
    EXPECT_FALSE(QuickSplitMessage("500").contains("longer set"));
    // The later pieces must exist before the shorter run, or its message would prove nothing.
    ASSERT_TRUE(QFile::exists(Q(dir / "start/Zip/movie.005")));
    const QString shorter = QuickSplitMessage("1000");
    EXPECT_TRUE(shorter.contains("\nmovie.004, movie.005: left from a longer set, not part of this one"))
        << shorter.toStdString();
}

TEST_F(SplitToDisks, QuickSplitWritesAChecksumFileTheSetReadsBack) {
    const auto quick = [this] { return QuickSplitMessage("1000"); };
    // The last eight characters of an SFV line are the CRC32, which gives an expected value that
    // is not taken from QuickSplit's own output.
    const std::string sfv = SfvLine("movie.mkv", dir / "start/Zip/movie.mkv");
    const std::string crc = sfv.substr(sfv.size() - 8);
    EXPECT_EQ(quick(), "Split completed - use the batch (.bat) file to rebuild.\nChecksum file: movie.crc");
    // Compared byte for byte, carriage returns included.
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie.crc"), "filename=movie.mkv\r\nsize=2340\r\ncrc32=" + crc + "\r\n");
    stamina::PlainSet set;
    // Starts from the second piece, so the set has to be found from its middle and not just from
    // 001.
    ASSERT_EQ(stamina::FindPlainSet(dir / "start/Zip/movie.002", set), stamina::Failure{});
    EXPECT_EQ(set.Count(), 3);
    std::vector<stamina::SideFile> sides;
    ASSERT_EQ(stamina::FindSideFiles(set, sides), stamina::Failure{});
    // Fatal, since the first entry is indexed below; the same holds for its lines.
    ASSERT_EQ(sides.size(), 1u);
    EXPECT_EQ(sides[0].Path, dir / "start/Zip/movie.crc");
    ASSERT_EQ(sides[0].Lines.size(), 1u);
    EXPECT_EQ(sides[0].Lines[0].Piece, 0) << "about the whole file";
    EXPECT_EQ(sides[0].Lines[0].Size, 2340);
    EXPECT_EQ(stamina::PlainTargetName(set, sides), "movie.mkv") << "the name comes back from filename=";
    stamina::PlainCheck check;
    ASSERT_EQ(stamina::CheckPlainSet(nullptr, set, sides, check), stamina::Failure{});
    EXPECT_TRUE(check.AllMatch());
    EXPECT_EQ(stamina::SideFileVerdict(set, sides, check), "verified: movie.crc");

    // Names another file, so it cannot pass for one that QuickSplit wrote for movie.mkv: the new
    // checksum file takes the name movie_2.crc and this one stays unchanged.
    const std::string own = "filename=holiday.avi\r\nsize=1\r\ncrc32=00000000\r\n";
    WriteFile(dir / "start/Zip/movie.crc", own);
    EXPECT_EQ(quick(), "Split completed - use the batch (.bat) file to rebuild.\nChecksum file: movie_2.crc\n"
                       "movie.crc is kept: the checksum file is named movie_2.crc");
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie.crc"), own);
    EXPECT_EQ(ReadFile(dir / "start/Zip/movie_2.crc"), "filename=movie.mkv\r\nsize=2340\r\ncrc32=" + crc + "\r\n");
}
