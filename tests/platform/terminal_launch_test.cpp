/*
 * Covers desktop entries that need a terminal: which emulator is picked, how the program's command
 * is handed to it, and what opens the file when there is none. Recorder scripts stand in for the
 * emulators and the editor, and write down the arguments they receive. TerminalDesktop makes a
 * terminal program the default for text with a windowed editor behind it, so a test chooses
 * between the two by installing an emulator or leaving it out. The last tests check which entries
 * are offered at all.
 */
#include "desktop_entries.h"
#include "fake_desktop.h"
#include "open_with_window.h"
#include "shell_actions.h"
#include "terminal_emulator.h"

#include <QListWidget>

using namespace platform;
using testing_support::FakeDesktop;

namespace {

// Text files open in a terminal program by default; a windowed editor comes next.
class TerminalDesktop : public FakeDesktop {
protected:
    // The override replaces the base version, so FakeDesktop's own setup has to be called
    // explicitly.
    void SetUp() override {
        FakeDesktop::SetUp();
        // No vim script is needed: the recording emulator notes the command it is handed without
        // running it.
        Entry("vim.desktop", "Vim", "vim -R %F", "Terminal=true\n");
        editor_ = Recorder("editor", out_ / "editor");
        Entry("editor.desktop", "Text Editor", "\"" + editor_ + "\" --new-window %U");
        // A default ranks ahead of an added association, which gives the order vim.desktop,
        // editor.desktop.
        File(config_ + "/mimeapps.list", "[Default Applications]\ntext/plain=vim.desktop;\n"
                                         "[Added Associations]\ntext/plain=editor.desktop;\n");
    }
    QString editor_;
};

}  // namespace

TEST_F(FakeDesktop, TerminalEmulatorOfTheUser) {
    EXPECT_EQ(TerminalCommand(), QStringList{}) << "none installed";
    struct Case {
        const char* Program;
        QStringList RunOptions;
    };
    // The order of the rows matters, since the programs pile up and each new one must outrank
    // those before it. If kitty were installed before wezterm, the wezterm row would get kitty
    // back. RunOptions are what the emulator wants before the command: wezterm gives its path,
    // "start", "--", and kitty just its path.
    for (const Case& c : {Case{"xterm", {"-e"}}, Case{"wezterm", {"start", "--"}}, Case{"kitty", {}},
                          Case{"xfce4-terminal", {"-x"}}, Case{"gnome-terminal", {"--"}},
                          Case{"x-terminal-emulator", {"-e"}}}) {
        // Each one installed beside the ones before: the system's choice and then
        // the ones earlier in the common list win.
        const QString program = Recorder(c.Program, out_ / "unused");
        EXPECT_EQ(TerminalCommand(), QStringList{program} + c.RunOptions) << c.Program;
    }
    const QString own = Recorder("my-term", out_ / "unused");
    // A program outside the known list gets -e as its run option.
    qputenv("TERMINAL", "my-term");
    EXPECT_EQ(TerminalCommand(), (QStringList{own, "-e"})) << "the user's own choice first";
    // The options are looked up by the file name at the end of the path, so kitty gets none here
    // either, not the -e of an unknown program.
    qputenv("TERMINAL", QByteArray::fromStdString(bin_ / "kitty"));
    EXPECT_EQ(TerminalCommand(), QStringList{Q(bin_ / "kitty")}) << "a known one named by path";
    // A choice that can't be found is passed over, and the search goes on as if it were unset.
    qputenv("TERMINAL", "not-installed");
    EXPECT_EQ(TerminalCommand(), (QStringList{Q(bin_ / "x-terminal-emulator"), "-e"}));
}

TEST_F(TerminalDesktop, TerminalProgramRunsInTheTerminalEmulator) {
    const QString terminal = Recorder("x-terminal-emulator", out_ / "terminal");
    DesktopShell shell;
    EXPECT_EQ(shell.AssociatedProgram("/tmp/notes.txt"), "Vim");
    ASSERT_TRUE(shell.ViewText("/tmp/notes.txt"));
    // -e comes from the emulator's run options, vim -R from the Exec line, and the path from %F.
    EXPECT_EQ(Recorded(out_ / "terminal"), (QStringList{"-e", "vim", "-R", "/tmp/notes.txt"}));
    EXPECT_FALSE(QFile::exists(Q(out_ / "editor"))) << "the terminal program was the one started";
}

TEST_F(TerminalDesktop, NamesReachTheTerminalProgramAsSingleArguments) {
    const QString terminal = Recorder("my-term", out_ / "terminal");
    qputenv("TERMINAL", terminal.toLocal8Bit());
    // A relative name is made absolute against this folder. Passed as given, "-rf notes.txt" would
    // look like options to the program.
    const QString here = QDir::currentPath();
    struct Case {
        QString Given, Passed;
    };
    for (const Case& c : {Case{"/tmp/my notes.txt", "/tmp/my notes.txt"},
                          Case{"/tmp/\"quoted\" 'too'.txt", "/tmp/\"quoted\" 'too'.txt"},
                          Case{"-rf notes.txt", here + "/-rf notes.txt"},
                          Case{"/tmp/two\nlines.txt", "/tmp/two\nlines.txt"},
                          Case{"/tmp/$(touch x) `id`;|&.txt", "/tmp/$(touch x) `id`;|&.txt"},
                          Case{"/tmp/*?[a].txt", "/tmp/*?[a].txt"}}) {
        // The record of the previous case is removed, so a launch that wrote nothing can't pass on
        // old arguments.
        QFile::remove(Q(out_ / "terminal"));
        ASSERT_TRUE(LaunchEntry("vim.desktop", c.Given));
        EXPECT_EQ(Recorded(out_ / "terminal"), (QStringList{"-e", "vim", "-R", c.Passed})) << c.Given.toStdString();
    }
}

TEST_F(TerminalDesktop, WithoutATerminalTheNextWindowedProgramOpensTheFile) {
    DesktopShell shell;
    EXPECT_EQ(shell.AssociatedProgram("/tmp/notes.txt"), "Text Editor") << "the program that will open it";
    // No emulator is installed in this test, so vim.desktop is skipped and the editor gets the
    // file, as a URL because its Exec line uses %U.
    ASSERT_TRUE(shell.OpenFile("/tmp/my notes.txt"));
    EXPECT_EQ(Recorded(out_ / "editor"), (QStringList{"--new-window", "file:///tmp/my%20notes.txt"}));
    // LaunchEntry starts the entry it is given or fails; moving on to the next program happens in
    // OpenFile.
    EXPECT_FALSE(LaunchEntry("vim.desktop", "/tmp/notes.txt")) << "picked by name, it cannot run";

    // The new list drops the editor and leaves vim.desktop alone. The same shell object must
    // notice the change, so associations can't be kept from its first lookup.
    File(config_ + "/mimeapps.list", "[Default Applications]\ntext/plain=vim.desktop;\n");
    EXPECT_EQ(shell.AssociatedProgram("/tmp/notes.txt"), "") << "a terminal program alone opens nothing";
    EXPECT_FALSE(shell.ViewText("/tmp/notes.txt"));
}

TEST_F(FakeDesktop, EntriesAreReadAsTheFormatWritesThem) {
    const QString program = Recorder("viewer", out_ / "viewer");
    // Two levels of escapes: the file's string escapes, then the quoting of Exec.
    Entry("viewer.desktop", "Viewer", "\"" + program + "\" --title=\"a \\\\\"b\\\\\"\"\\s%f");
    Entry("hidden.desktop", "Hidden", "\"" + program + "\" %f", "Hidden=true\n");
    Entry("absent.desktop", "Absent", "\"" + program + "\" %f", "TryExec=no-such-program\n");
    Entry("link.desktop", "Link", "\"" + program + "\" %f", "");
    // With Type=Link the entry points at a URL and has no program to start, although it can be
    // found by id.
    File(apps_ + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org/\n");
    // The usable entry stands last, so each of the three before it has to be rejected for its own
    // reason.
    File(config_ + "/mimeapps.list",
         "[Default Applications]\ntext/plain=hidden.desktop;absent.desktop;link.desktop;viewer.desktop;\n");
    EXPECT_EQ(ApplicationsFor("text/plain"), QStringList{"viewer.desktop"}) << "hidden, uninstalled, not a program";
    ASSERT_TRUE(LaunchEntry("viewer.desktop", "/tmp/a.txt"));
    EXPECT_EQ(Recorded(out_ / "viewer"), (QStringList{"--title=a \"b\"", "/tmp/a.txt"}));
}

TEST_F(TerminalDesktop, OpenWithOffersTerminalProgramsOnlyWithATerminal) {
    EXPECT_EQ(RunnableApplicationsFor("text/plain"), QStringList{"editor.desktop"}) << "no terminal emulator";
    // Installing the emulator between two calls is enough to change the answer, so it is looked
    // for on every call.
    Recorder("x-terminal-emulator", out_ / "terminal");
    EXPECT_EQ(RunnableApplicationsFor("text/plain"), (QStringList{"vim.desktop", "editor.desktop"}));
}

TEST_F(TerminalDesktop, OpenWithListsTheProgramsByName) {
    Recorder("x-terminal-emulator", out_ / "terminal");
    frmOpenWith chooser("/tmp/a.txt", RunnableApplicationsFor("text/plain"), nullptr);
    auto* list = chooser.findChild<QListWidget*>("lstPrograms");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // The window keeps the order of preference it was given and doesn't sort: by alphabet, Text
    // Editor would come before Vim.
    EXPECT_EQ(list->item(0)->text(), "Vim");
    EXPECT_EQ(list->item(1)->text(), "Text Editor");
}
