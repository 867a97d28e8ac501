/*
 * Drives the zip tab through its real widgets: a test fills the entry list, presses Start, answers
 * the windows that open, then reads the result panel, the archive's members, the history file and
 * the settings file. Answers for modal windows are armed before the click that opens them, because
 * that click does not return until the window is closed. Tests that look at error messages swap in
 * scripted dialogs, which the window then owns while the test keeps a reference. The last group
 * plants a link in the scratch folder's place to make a run fail before zip gets the files.
 */
#include "archive_window.h"
#include "vantrel_main_window.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "recording_shell.h"
#include "scripted_dialogs.h"
#include "tab_pages.h"
#include "test_files.h"
#include "zip_options_window.h"
#include "zip_plan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

using namespace testing_support;

namespace {

using ZipTabWindow = ArchiveWindow;

}  // namespace

TEST_F(ZipTabWindow, SpecialEntriesAreNamedAndTheNextFolderStillRuns) {
    // A named pipe and a link whose target is missing; both names end in .txt, so the file pattern
    // picks them and it is their kind that leaves them out.
    ASSERT_EQ(::mkfifo((dir / "d1/pipe.txt").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("gone.txt", (dir / "d1/broken.txt").c_str()), 0);
    Add(archive::FolderEntry(Q(dir / "d1"), false));
    Add(archive::FolderEntry(Q(dir / "d2"), false));
    Start();   // "Include system and hidden files" is on by default
    EXPECT_EQ(Panel(), "0. Normal end - Left out, not regular files: " + Q(dir / "d1/broken.txt") + ", " +
                           Q(dir / "d1/pipe.txt"));
    // e.txt comes from d2, which shows that leaving something out of d1 did not end the run at the
    // first entry.
    EXPECT_EQ(Members(dir / "out/a.zip"), (QStringList{"a.txt", "e.txt"}));
}

TEST_F(ZipTabWindow, TwoFolderEntriesAndOneHistoryFile) {
    // Set before Start: with this key at "1" the run goes on to the notes window and writes a
    // history file. A fresh settings file holds "0".
    window->Context().Settings->WriteSetting("Settings", "Zok", "1");
    const QString first = archive::FolderEntry(Q(dir / "d1"), false), second = archive::FolderEntry(Q(dir / "d2"), true);
    Add(first);
    Add(second);
    QString notesCaption;
    Start([&](QWidget* notes) {
        notesCaption = notes->windowTitle();
        notes->findChild<QPlainTextEdit*>("txtNotes")->setPlainText("two folders");
        notes->findChild<QPushButton*>("cmdOK")->click();
    });
    EXPECT_EQ(summaryCaption, "Zip summary information");
    EXPECT_EQ(summaryLines.mid(0, 2), (QStringList{"Build the target zip archive:", Q(dir / "out/a.zip")}));
    EXPECT_EQ(Panel(), "0. Normal end");
    EXPECT_EQ(Find<QLineEdit>("txtZipPath")->text(), Q(dir / "out/"));
    // The first entry alone, the second with its subfolders: "-6 -S", then "-6 -S -R".
    EXPECT_EQ(Members(dir / "out/a.zip"), (QStringList{"a.txt", "deep/f.txt", "e.txt"}));

    ASSERT_TRUE(notesCaption.endsWith("Z.TXT")) << notesCaption.toStdString();
    // The history file's name is the last blank-separated word of the caption, so it is known only
    // after the notes window has opened.
    const QString name = notesCaption.section(' ', -1);
    const QStringList lines = Q(ReadFile(dir / ("start/History/" + name.toStdString()))).split("\r\n");
    ASSERT_GE(lines.size(), 19);
    EXPECT_EQ(lines.mid(4, 11), (QStringList{"  ", " List of files and directories to zip ", "  ", " " + first,
                                             " " + second, "  ", " Target directory    " + Q(dir / "out/"),
                                             " Target file name    a.zip", "  ", QString(59, '='), "  "}));
    EXPECT_EQ(lines[15], "two folders");
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    // The record is tab-separated: history file, archive, notes. Only its beginning is compared,
    // so further fields may follow.
    EXPECT_TRUE(ini.value("History/File1").toString().startsWith(name + "\ta.zip\ttwo folders"));
    EXPECT_EQ(ini.value("Settings/ZipPath").toString(), Q(dir / "out/"));
    EXPECT_EQ(ini.value("Settings/PatZ").toString(), "*.txt");
}

TEST_F(ZipTabWindow, NothingToDoStopsTheRunWithoutHistory) {
    window->Context().Settings->WriteSetting("Settings", "Zok", "1");
    // The quotes are part of the typed text and are stripped before matching; what remains matches
    // no file in either folder.
    Find<QLineEdit>("txtZipFilePattern")->setText("\"*.none\"");
    Add(archive::FolderEntry(Q(dir / "d1"), false));
    Add(archive::FolderEntry(Q(dir / "d2"), false));
    Start();
    EXPECT_EQ(Panel(), "12. Nothing to do");
    EXPECT_TRUE(shell->Calls.contains("beep"));
    EXPECT_FALSE(QFile::exists(Q(dir / "out/a.zip")));
    // Empty although Zok asks for a history. A folder that does not exist also lists as empty, so
    // this holds whether or not the run made it.
    EXPECT_EQ(QDir(Q(dir / "start/History")).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(window->Context().OperationKind, QChar('c'));
}

TEST_F(ZipTabWindow, CancelInTheProgressWindow) {
    QDir().mkpath(Q(dir / "big"));
    QFile big(Q(dir / "big/zeros.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 3 GiB, set by resizing rather than writing. The size has to keep zip busy past the 1.5
    // seconds below, and the LL is needed because 3 << 30 does not fit a 32-bit int.
    ASSERT_TRUE(big.resize(3LL << 30));
    big.close();
    Add(archive::FolderEntry(Q(dir / "big"), false));
    // Armed before Start, which returns only when the run is over. If the progress window is not
    // showing when the timer fires, nothing is pressed and the run ends normally.
    QTimer::singleShot(1500, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmAVI2" && w->isVisible()) w->findChild<QPushButton*>("cmdCancel")->click();
    });
    Start();
    EXPECT_EQ(Panel(), "99. Operation cancelled");
    EXPECT_FALSE(QFile::exists(Q(dir / "out/a.zip")));
}

TEST_F(ZipTabWindow, SingleFilesAreStoredUnderTheirOwnPaths) {
    Add(Q(dir / "d1/deep/c.txt"));
    Add(Q(dir / "d2/e.txt"));
    Add(Q(dir / "gone.txt"));   // missing files are left out
    Add("\tMy backup set");     // a description line is not zipped
    Start();
    EXPECT_EQ(Panel(), "0. Normal end");
    // Single files keep their whole path, less the leading slash that mid(1) removes; files from a
    // folder entry are stored relative to that folder, as a.txt is elsewhere.
    EXPECT_EQ(Members(dir / "out/a.zip"), (QStringList{Q(dir / "d1/deep/c.txt").mid(1), Q(dir / "d2/e.txt").mid(1)}));
    EXPECT_FALSE(QFileInfo::exists(Q(dir / "start/Build"))) << "the scratch copy is removed";
}

TEST_F(ZipTabWindow, ChecksBeforeTheRun) {
    // The reference is taken before the pointer is moved into the window, and stays good as long
    // as the window keeps these dialogs.
    auto scripted = std::make_unique<ScriptedDialogs>(window->Context(), window.get());
    ScriptedDialogs& dialogs = *scripted;
    window->SetDialogs(std::move(scripted));
    // Each row has one flaw and expects one message. "MyFile.zip.bak" fails because the extension
    // must come last, while "MyFile.ZIP" gets past the name check, so case does not matter.
    struct Case {
        const char* Path;
        const char* Name;
        bool Entry;
        const char* Pattern;
        const char* Error;
    } cases[] = {
        {"", "a.zip", true, "*.*", "Please select the target zip file path."},
        {"/t", "", true, "*.*", "Please select the target zip file name."},
        {"/t", "MyFile.zip.bak", true, "*.*", "Zip file name must have a file extension of '.Zip'."},
        {"/t", "MyFile", true, "*.*", "Zip file name must have a file extension of '.Zip'."},
        {"/t", "MyFile.ZIP", false, "*.*", "No files or directories selected for the zip operation."},
        {"/t", "MyFile.ZIP", true, "", "No file pattern present."},
    };
    for (const Case& c : cases) {
        // Errors and entries are cleared for each row; an entry left from the row before would
        // hide the empty-list case.
        dialogs.Errors.clear();
        Find<QListWidget>("lstFilesZipFolder")->clear();
        if (c.Entry) Add(archive::FolderEntry(Q(dir / "d1"), false));
        Find<QLineEdit>("txtZipPath")->setText(c.Path);
        Find<QLineEdit>("txtZipName")->setText(c.Name);
        Find<QLineEdit>("txtZipFilePattern")->setText(c.Pattern);
        Find<QPushButton>("cmdStartZip")->click();
        EXPECT_EQ(dialogs.Errors, QStringList{c.Error}) << c.Name;
    }
    // The last row failed on its pattern, yet "/t" has become "/t/": the slash is added before the
    // pattern is checked.
    EXPECT_EQ(Find<QLineEdit>("txtZipPath")->text(), "/t/") << "the field gets its slash once the name is good";

    // The folder browsers add entries of both forms.
    Find<QListWidget>("lstFilesZipFolder")->clear();
    // Answers for the two folder browsers, used up in order: d1 for the directory-only button, d2
    // for the one with subfolders.
    dialogs.Folders = {Q(dir / "d1"), Q(dir / "d2")};
    Find<QPushButton>("cmdBrowseZipFolderOne")->click();
    Find<QPushButton>("cmdBrowseZipFolder")->click();
    EXPECT_EQ(dialogs.Browsed, (QStringList{"Please select the (Directory only) to zip",
                                            "Please select the (Include sub directories) to zip"}));
    auto* list = Find<QListWidget>("lstFilesZipFolder");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), Q(dir / "d1/") + "   (Directory only)");
    EXPECT_EQ(list->item(1)->text(), Q(dir / "d2/") + "   (Include sub directories)");
}

TEST_F(ZipTabWindow, SummaryCancelledRunsNothing) {
    Add(archive::FolderEntry(Q(dir / "d1"), false));
    AnswerNextModal("Cancel");
    Find<QPushButton>("cmdStartZip")->click();
    EXPECT_FALSE(QFile::exists(Q(dir / "out/a.zip")));
    // The panel stays empty: backing out at the summary is not reported as a cancelled operation,
    // since no run had begun.
    EXPECT_EQ(Panel(), "");
}

TEST_F(ZipTabWindow, SelectHandsTheArchiveToTheSplitTab) {
    QString message;
    // Armed for the first trigger below, which comes before any archive exists and so opens the
    // error window.
    OnNextModal([&](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
    window->findChild<QPushButton*>("cmdzipSelect")->click();
    QMenu* menu = nullptr;
    // The menu is looked up by the text of one of its actions.
    for (QMenu* m : Find<QWidget>("tabZip")->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text() == "Select file for split") menu = m;
    ASSERT_NE(menu, nullptr);
    menu->actions()[0]->trigger();
    EXPECT_EQ(message, "Zip file not found");

    Add(archive::FolderEntry(Q(dir / "d1"), false));
    Start();
    // The same action as before; now that Start has built the archive, it switches tabs and passes
    // on the file name without its folder.
    menu->actions()[0]->trigger();
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->currentIndex(), shell::frmVantrel::Split);
    EXPECT_EQ(Find<QLineEdit>("txtName")->text(), "a.zip");
}

TEST_F(ZipTabWindow, OptionsWindowKeys) {
    // A level outside 1 to 9 has no radio button, so the window must open with none of the nine
    // chosen.
    window->Context().Settings->WriteSetting("Settings", "ZipO6", "12");
    OnNextModal([](QWidget* options) {
        EXPECT_EQ(options->windowTitle(), "Options");
        for (int i = 1; i <= 9; ++i)
            EXPECT_FALSE(options->findChild<QRadioButton*>(QString("SSOpt%1").arg(i))->isChecked()) << i;
        // This check box is stored under ZipO4, as the read of the settings file below shows.
        options->findChild<QCheckBox*>("SSCheck5")->setChecked(true);
        options->findChild<QPushButton*>("cmdSaveOptions")->click();
    });
    Find<QPushButton>("cmdBrowseZipOptions")->click();
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Settings/ZipO6").toString(), "12") << "kept when no level is chosen";
    EXPECT_EQ(ini.value("Settings/ZipO4").toString(), "1");
    EXPECT_EQ(window->focusWidget(), Find<QLineEdit>("txtZipName")) << "the focus goes back to the tab";

    // Both changes differ from what is stored, so a write on Exit would show up as ZipO4 "0" or
    // ZipO6 "3".
    OnNextModal([](QWidget* options) {
        options->findChild<QCheckBox*>("SSCheck5")->setChecked(false);
        options->findChild<QRadioButton*>("SSOpt3")->setChecked(true);
        options->findChild<QPushButton*>("cmdExit")->click();
    });
    Find<QPushButton>("cmdBrowseZipOptions")->click();
    QSettings after(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_EQ(after.value("Settings/ZipO4").toString(), "1") << "Exit writes nothing";
    EXPECT_EQ(after.value("Settings/ZipO6").toString(), "12");
}

TEST(ZipOptionsWindow, AFreshStartWritesTheTwelveKeys) {
    TempDir dir;
    platform::SettingsStore settings(Q(dir / "VTRLCFG.ini"));
    {
        // Building the window is enough to write the defaults; it is never shown or saved, and is
        // gone before the file is read.
        archive::frmZipOptions options(settings, nullptr);
    }
    // Has to come before the read below, which goes through a separate QSettings object on the
    // same file.
    settings.Sync();
    QSettings ini(Q(dir / "VTRLCFG.ini"), QSettings::IniFormat);
    ini.beginGroup("Settings");
    QStringList keys = ini.childKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"Mok", "Remove", "Sok", "Uok", "Zip50", "Zip51", "Zip52", "Zip53", "ZipO3", "ZipO4",
                                 "ZipO6", "Zok"}));
    for (const QString& key : keys) {
        // ZipO3 starts at "1" and ZipO6 at "6"; the other ten keys start at "0".
        const QString expected = key == "ZipO3" ? "1" : key == "ZipO6" ? "6" : "0";
        EXPECT_EQ(ini.value(key).toString(), expected) << key.toStdString();
    }
}

namespace {

// Presses the archive progress window's Cancel while an error shows, as a user who
// gives up would.
class CancelOnError : public ScriptedDialogs {
public:
    using ScriptedDialogs::ScriptedDialogs;
    // The base class records the message first, so the test can still count it; Cancel is pressed
    // only in a progress window that is showing.
    void ShowError(const QString& message) override {
        ScriptedDialogs::ShowError(message);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmAVI2" && w->isVisible()) w->findChild<QPushButton*>("cmdCancel")->click();
    }
};

// Zips one single file with `Dialogs` answering, a link to another folder planted
// where the single files are copied first; the dialogs.
class ZipThroughPlantedLink : public ZipTabWindow {
protected:
    // The dialogs' type is a parameter so that a caller gets its own class back. The window owns
    // the object, so the reference must not outlive it or a later SetDialogs.
    template <typename Dialogs>
    Dialogs& StartThroughAPlantedLink() {
        auto scripted = std::make_unique<Dialogs>(window->Context(), window.get());
        Dialogs& dialogs = *scripted;
        window->SetDialogs(std::move(scripted));
        // The link leads to a real folder, so anything written through it would turn up there.
        QDir().mkpath(Q(dir / "elsewhere"));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "start/Build").c_str()), 0);
        Add(Q(dir / "d1/deep/c.txt"));
        Start();
        return dialogs;
    }
};

}  // namespace

// The single files are copied below the start folder's Build folder first: a link
// planted there, or a copy that fails, stops the run with the reason, and nothing is
// written through the link or zipped short. A named pipe is left out as zip leaves it
// out of a folder entry.
TEST_F(ZipThroughPlantedLink, SingleFilesThatCannotBeCopiedStopTheRunWithTheReason) {
    ScriptedDialogs& dialogs = StartThroughAPlantedLink<ScriptedDialogs>();
    // The link points at a folder, yet the message says it is not one: the link itself is judged,
    // not its target.
    EXPECT_EQ(dialogs.Errors, QStringList{Q(dir / "start/Build") + ": " +
                                          QString::fromStdString(stamina::ErrorText(stamina::kNotAFolder))});
    EXPECT_FALSE(QFileInfo::exists(Q(dir / "out/a.zip")));
    EXPECT_EQ(QDir(Q(dir / "elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{})
        << "nothing written through the link";

    // With the link gone the same window runs again. c.txt is still in the list from the first
    // run, so only the pipe is added.
    ASSERT_EQ(::unlink((dir / "start/Build").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "d2/pipe").c_str(), 0644), 0);
    dialogs.Errors.clear();
    Add(Q(dir / "d2/pipe"));
    Start();
    EXPECT_EQ(dialogs.Errors, QStringList{});
    EXPECT_EQ(Panel(), "0. Normal end - Left out, not regular files: " + Q(dir / "d2/pipe"));
    EXPECT_EQ(Members(dir / "out/a.zip"), QStringList{Q(dir / "d1/deep/c.txt").mid(1)});
}

// A Cancel pressed while the tab itself works between the control's calls stops that
// run, not the user's next one.
TEST_F(ZipThroughPlantedLink, ACancelBetweenTheControlsCallsDoesNotStopTheNextRun) {
    CancelOnError& dialogs = StartThroughAPlantedLink<CancelOnError>();
    // One error means ShowError ran, and with it the search for a Cancel button to press.
    ASSERT_EQ(dialogs.Errors.size(), 1);
    ASSERT_EQ(::unlink((dir / "start/Build").c_str()), 0);
    // The same entry again, with nothing in its way: a cancel kept over from the first run would
    // make the panel read "99. Operation cancelled".
    Start();
    EXPECT_EQ(Panel(), "0. Normal end");
    EXPECT_EQ(Members(dir / "out/a.zip"), QStringList{Q(dir / "d1/deep/c.txt").mid(1)});
}
