/*
 * Checks the path from a file name to the program started for it, and the trash, properties and
 * open-with actions beside it. MIME associations yield entry ids, an id leads to a desktop entry,
 * and the entry's Exec line becomes an argument list for the launch. Tests on FakeDesktop write
 * their own entries and association lists, and read back what a recording script was given. The
 * plain tests work on temporary files, and any answer to a confirmation window has to be set up
 * before the action that opens it.
 */
#include "desktop_entries.h"
#include "fake_desktop.h"
#include "open_with_window.h"
#include "properties_window.h"
#include "modal.h"
#include "qt_print.h"
#include "shell_actions.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace platform;
using testing_support::AnswerNextModal;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

using testing_support::FakeDesktop;

TEST_F(FakeDesktop, DefaultApplicationFollowsTheAssociations) {
    Entry("editor.desktop", "Editor", "editor --new %F");
    Entry("viewer.desktop", "Viewer", "viewer %u");
    Entry("gone.desktop", "Gone", "gone %f");
    // Ids are tried in order, and missing.desktop has no entry behind it, so the default falls to
    // editor.desktop.
    File(config_ + "/mimeapps.list",
         "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n"
         "[Removed Associations]\ntext/plain=gone.desktop;\n");
    // The cache puts gone.desktop first, yet the removal in mimeapps.list overrides it. What is
    // left of viewer and editor follows the default, and editor is not listed twice.
    File(apps_ + "/mimeinfo.cache", "[MIME Cache]\ntext/plain=gone.desktop;viewer.desktop;editor.desktop;\n"
                                    "image/png=viewer.desktop;\n");
    EXPECT_EQ(DefaultApplication("text/plain"), "editor.desktop");
    EXPECT_EQ(ApplicationsFor("text/plain"), (QStringList{"editor.desktop", "viewer.desktop"}));
    // The lists hold no text/x-csrc line. The shared MIME database makes it a kind of text/plain,
    // so that type's default answers.
    EXPECT_EQ(DefaultApplication("text/x-csrc"), "editor.desktop") << "through its parent type";
    EXPECT_EQ(DefaultApplication("image/png"), "viewer.desktop");
    EXPECT_EQ(DefaultApplication("application/x-vantrel-none"), "");
    EXPECT_EQ(FindDesktopEntry("viewer.desktop").Name, "Viewer");
    EXPECT_EQ(FindDesktopEntry("missing.desktop").Id, "");
    DesktopShell shell;
    EXPECT_EQ(shell.AssociatedProgram("/tmp/notes.txt"), "Editor") << "the name a user knows, not the entry's file";
    EXPECT_EQ(shell.AssociatedProgram("/tmp/archive.xyz123"), "");
}

namespace {

// Builds an entry in memory, so Exec expansion can be checked without any file. Icon, Name and
// Path are the values that %i, %c and %k expand to.
DesktopEntry App(const QString& exec, const QString& icon = "app-icon") {
    DesktopEntry entry;
    entry.Id = "app.desktop";
    entry.Name = "App";
    entry.Exec = exec;
    entry.Icon = icon;
    entry.Path = "/apps/app.desktop";
    return entry;
}

}  // namespace

TEST(DesktopEntries, ExecArguments) {
    const QString file = "/tmp/my notes.txt";
    struct Case {
        QString Exec;
        QStringList Args;
    };
    // %f and %F give the plain path, %u and %U a file URL, and a command with no file code gets
    // the path appended, as with vlc. %i becomes two arguments, --icon and the icon name, while %%
    // becomes a single percent sign. The old codes such as %d and %m vanish without leaving an
    // empty argument, but a quoted "" stays as one.
    for (const Case& c : {
             Case{"gedit %U", {"gedit", "file:///tmp/my%20notes.txt"}},
             Case{"\"/opt/My Editor/ed\" --new %f", {"/opt/My Editor/ed", "--new", file}},
             Case{"vlc", {"vlc", file}},
             Case{"app %i %c %k %F", {"app", "--icon", "app-icon", "App", "/apps/app.desktop", file}},
             Case{"printf 100%% %f", {"printf", "100%", file}},
             Case{"sh -c \"echo \\\"x\\\"\" %f", {"sh", "-c", "echo \"x\"", file}},
             Case{"viewer --file=%f --at=%u", {"viewer", "--file=" + file, "--at=file:///tmp/my%20notes.txt"}},
             Case{"old %d %D %n %N %v %m %f", {"old", file}},
             // A shell line in quotes never gets the name inside it.
             Case{"sh -c \"vi %f; echo 100%%\"", {"sh", "-c", "vi ; echo 100%", file}},
             Case{"app --title \"\" %f", {"app", "--title", "", file}},
         }) {
        EXPECT_EQ(ExecArguments(App(c.Exec), file), c.Args)
            << c.Exec.toStdString();
    }
    // With an empty icon both --icon and its value are dropped. Otherwise the program would take
    // the file as the icon's name.
    EXPECT_EQ(ExecArguments(App("app %i %f", ""), file), (QStringList{"app", file})) << "no icon";
    // A bare # or ? would start the fragment or query of the URL and cut the file name short, so
    // they become %23 and %3F. The percent sign itself becomes %25 and the line break %0A.
    EXPECT_EQ(ExecArguments(App("app %u"), "/tmp/a#b?c%d\ne"),
              (QStringList{"app", "file:///tmp/a%23b%3Fc%25d%0Ae"}))
        << "a valid URL whatever the name holds";
    EXPECT_EQ(SplitCommand("kate -n"), (QStringList{"kate", "-n"}));
    // A run of blanks separates arguments once, while the quoted empty string still counts as an
    // argument.
    EXPECT_EQ(SplitCommand("\"my prog\"  --x \"\""), (QStringList{"my prog", "--x", ""}));
    EXPECT_EQ(SplitCommand("   "), QStringList{});
}

TEST_F(FakeDesktop, LaunchPassesTheFileAsOneArgument) {
    const QString script = Recorder("record", out_ / "out");
    // The quotes keep the script's path one argument even if the temporary folder has blanks in
    // its name.
    Entry("recorder.desktop", "Recorder", "\"" + script + "\" --open %f");
    ASSERT_TRUE(LaunchEntry("recorder.desktop", "/tmp/a file; rm -rf x.txt"));
    // Exactly two arguments come back, so neither the blanks nor the semicolon in the name were
    // read by a shell.
    EXPECT_EQ(Recorded(out_ / "out"), (QStringList{"--open", "/tmp/a file; rm -rf x.txt"}));
    EXPECT_FALSE(LaunchEntry("missing.desktop", "/tmp/x"));
    EXPECT_FALSE(LaunchEntry("", "/tmp/x")) << "no id names the applications folder itself";
}

TEST(ShellActions, TrashAfterConfirmation) {
    TempDir dir;
    const QString file = Q(dir / "old report.txt");
    WriteFile(file.toStdString(), "draft");
    DesktopShell shell;
    // The answer is arranged first because MoveToTrash waits for its confirmation window and
    // returns after it is answered.
    AnswerNextModal("No");
    EXPECT_FALSE(shell.MoveToTrash(file, nullptr));
    EXPECT_TRUE(QFile::exists(file));
    AnswerNextModal("Yes");
    EXPECT_TRUE(shell.MoveToTrash(file, nullptr));
    EXPECT_FALSE(QFile::exists(file));
    // This is the home trash of the desktop standard, which keeps the trashed files themselves
    // under Trash/files.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    EXPECT_TRUE(QFile::exists(trash + "old report.txt"));
    EXPECT_FALSE(TrashFile(Q(dir / "none")));
}

TEST(ShellActions, PropertiesShowTheFile) {
    TempDir dir;
    WriteFile(dir / "data.bin", std::string(1024, 'x'));
    ::chmod((dir / "data.bin").c_str(), 0640);
    frmProperties properties(Q(dir / "data.bin"), nullptr);
    // A label that isn't found yields text such as "(no lblSize)", so a failed comparison names it
    // instead of crashing on a null pointer.
    auto text = [&](const char* name) {
        auto* label = properties.findChild<QLabel*>(name);
        return label ? label->text() : QString("(no %1)").arg(name);
    };
    EXPECT_EQ(text("lblName"), "data.bin");
    EXPECT_EQ(text("lblFolder"), Q(dir.Path() + "/"));
    // 1024 bytes are 1024 / 1024 = 1.00 KB, followed by the exact count with grouped digits.
    EXPECT_EQ(text("lblSize"), "1.00 KB (1,024 bytes)");
    // Mode 0640 reads digit by digit: 6 is rw-, 4 is r-- and 0 is ---.
    EXPECT_EQ(text("lblPermissions"), "rw-r-----");
    EXPECT_FALSE(text("lblModified").isEmpty());
    EXPECT_EQ(properties.windowTitle(), "data.bin Properties");
}

TEST_F(FakeDesktop, OpenWithOffersTheRegisteredProgramsOrACommand) {
    Entry("editor.desktop", "Editor", "editor %f");
    Entry("viewer.desktop", "Viewer", "viewer %f");
    frmOpenWith chooser("/tmp/a.txt", {"editor.desktop", "viewer.desktop"}, nullptr);
    auto* list = chooser.findChild<QListWidget*>("lstPrograms");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "Viewer");
    // The first program is selected from the start, so accepting the window without a click still
    // yields an entry.
    EXPECT_EQ(chooser.ChosenEntry(), "editor.desktop");
    list->setCurrentRow(1);
    EXPECT_EQ(chooser.ChosenEntry(), "viewer.desktop");
    auto* command = chooser.findChild<QLineEdit*>("txtCommand");
    command->setText("kate -n");
    // A typed command takes precedence over the selected row: the viewer is still the current row,
    // but its id is no longer returned.
    EXPECT_EQ(chooser.ChosenEntry(), "");
    EXPECT_EQ(chooser.TypedCommand(), "kate -n");
}

TEST(ShellActions, TrashWithoutAskingAgainForFilesAlreadyConfirmed) {
    TempDir dir;
    const QString file = Q(dir / "piece of another set.007");
    WriteFile(file.toStdString(), "old piece");
    DesktopShell shell;
    EXPECT_TRUE(shell.MoveToTrashConfirmed(file)) << "no window opens: none is answered";
    EXPECT_FALSE(QFile::exists(file));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    // Reading the content back shows that the file was moved to the trash and not just deleted.
    EXPECT_EQ(ReadFile((trash + "piece of another set.007").toStdString()), "old piece");
    EXPECT_FALSE(shell.MoveToTrashConfirmed(Q(dir / "none")));
}
