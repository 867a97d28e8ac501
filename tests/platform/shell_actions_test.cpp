#include "desktop_entries.h"
#include "frm_open_with.h"
#include "frm_properties.h"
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

namespace {

// A desktop of its own: applications in the private data folder, associations in
// the private config folder, and no system folders to find others in.
class FakeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // The mime database comes from the system's data folders: load it before
        // they are swapped for empty ones.
        ASSERT_TRUE(QMimeDatabase().mimeTypeForName("text/x-csrc").inherits("text/plain"));
        oldDataDirs_ = qgetenv("XDG_DATA_DIRS");
        oldConfigDirs_ = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(system_.Path()));
        qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(system_.Path()));
        apps_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
        QDir().mkpath(apps_);
        config_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QDir().mkpath(config_);
    }
    void TearDown() override {
        qputenv("XDG_DATA_DIRS", oldDataDirs_);
        qputenv("XDG_CONFIG_DIRS", oldConfigDirs_);
        QDir(apps_).removeRecursively();
        QFile::remove(config_ + "/mimeapps.list");
    }
    void Entry(const QString& id, const QString& name, const QString& exec) {
        WriteFile((apps_ + "/" + id).toStdString(),
                  ("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n").toStdString());
    }
    void File(const QString& path, const std::string& text) { WriteFile(path.toStdString(), text); }

    TempDir system_;
    QByteArray oldDataDirs_, oldConfigDirs_;
    QString apps_, config_;
};

}  // namespace

TEST_F(FakeDesktop, DefaultApplicationFollowsTheAssociations) {
    Entry("editor.desktop", "Editor", "editor --new %F");
    Entry("viewer.desktop", "Viewer", "viewer %u");
    Entry("gone.desktop", "Gone", "gone %f");
    File(config_ + "/mimeapps.list",
         "[Default Applications]\ntext/plain=missing.desktop;editor.desktop;\n"
         "[Removed Associations]\ntext/plain=gone.desktop;\n");
    File(apps_ + "/mimeinfo.cache", "[MIME Cache]\ntext/plain=gone.desktop;viewer.desktop;editor.desktop;\n"
                                    "image/png=viewer.desktop;\n");
    EXPECT_EQ(DefaultApplication("text/plain"), "editor.desktop");
    EXPECT_EQ(ApplicationsFor("text/plain"), (QStringList{"editor.desktop", "viewer.desktop"}));
    EXPECT_EQ(DefaultApplication("text/x-csrc"), "editor.desktop") << "through its parent type";
    EXPECT_EQ(DefaultApplication("image/png"), "viewer.desktop");
    EXPECT_EQ(DefaultApplication("application/x-vantrel-none"), "");
    EXPECT_EQ(FindDesktopEntry("viewer.desktop").Name, "Viewer");
    EXPECT_EQ(FindDesktopEntry("missing.desktop").Id, "");
    DesktopShell shell;
    EXPECT_EQ(shell.AssociatedProgram("/tmp/notes.txt"), "editor.desktop");
    EXPECT_EQ(shell.AssociatedProgram("/tmp/archive.xyz123"), "");
}

TEST(DesktopEntries, ExecArguments) {
    const QString file = "/tmp/my notes.txt";
    struct Case {
        QString Exec;
        QStringList Args;
    };
    for (const Case& c : {
             Case{"gedit %U", {"gedit", "file:///tmp/my notes.txt"}},
             Case{"\"/opt/My Editor/ed\" --new %f", {"/opt/My Editor/ed", "--new", file}},
             Case{"vlc", {"vlc", file}},
             Case{"app %i %c %k %F", {"app", file}},
             Case{"printf 100%% %f", {"printf", "100%", file}},
             Case{"sh -c \"echo \\\"x\\\"\" %f", {"sh", "-c", "echo \"x\"", file}},
         }) {
        EXPECT_EQ(ExecArguments(c.Exec, file), c.Args) << c.Exec.toStdString();
    }
    EXPECT_EQ(SplitCommand("kate -n"), (QStringList{"kate", "-n"}));
    EXPECT_EQ(SplitCommand("\"my prog\"  --x \"\""), (QStringList{"my prog", "--x", ""}));
    EXPECT_EQ(SplitCommand("   "), QStringList{});
}

TEST_F(FakeDesktop, LaunchPassesTheFileAsOneArgument) {
    TempDir dir;
    const std::string script = dir / "record.sh";
    WriteFile(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + (dir / "out") + ".tmp\"\nmv \"" + (dir / "out") +
                          ".tmp\" \"" + (dir / "out") + "\"\n");
    ::chmod(script.c_str(), 0755);
    Entry("recorder.desktop", "Recorder", Q("\"" + script + "\" --open %f"));
    ASSERT_TRUE(LaunchEntry("recorder.desktop", "/tmp/a file; rm -rf x.txt"));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(Q(dir / "out")) && waited.elapsed() < 5000) QApplication::processEvents();
    EXPECT_EQ(ReadFile(dir / "out"), "--open|/tmp/a file; rm -rf x.txt|");
    EXPECT_FALSE(LaunchEntry("missing.desktop", "/tmp/x"));
}

TEST(ShellActions, TrashAfterConfirmation) {
    TempDir dir;
    const QString file = Q(dir / "old report.txt");
    WriteFile(file.toStdString(), "draft");
    DesktopShell shell;
    AnswerNextModal("No");
    EXPECT_FALSE(shell.MoveToTrash(file, nullptr));
    EXPECT_TRUE(QFile::exists(file));
    AnswerNextModal("Yes");
    EXPECT_TRUE(shell.MoveToTrash(file, nullptr));
    EXPECT_FALSE(QFile::exists(file));
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files/";
    EXPECT_TRUE(QFile::exists(trash + "old report.txt"));
    EXPECT_FALSE(TrashFile(Q(dir / "none")));
}

TEST(ShellActions, PropertiesShowTheFile) {
    TempDir dir;
    WriteFile(dir / "data.bin", std::string(1024, 'x'));
    ::chmod((dir / "data.bin").c_str(), 0640);
    frmProperties properties(Q(dir / "data.bin"), nullptr);
    auto text = [&](const char* name) {
        auto* label = properties.findChild<QLabel*>(name);
        return label ? label->text() : QString("(no %1)").arg(name);
    };
    EXPECT_EQ(text("lblName"), "data.bin");
    EXPECT_EQ(text("lblFolder"), Q(dir.Path() + "/"));
    EXPECT_EQ(text("lblSize"), "1.00 KB (1,024 bytes)");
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
    EXPECT_EQ(chooser.ChosenEntry(), "editor.desktop");
    list->setCurrentRow(1);
    EXPECT_EQ(chooser.ChosenEntry(), "viewer.desktop");
    auto* command = chooser.findChild<QLineEdit*>("txtCommand");
    command->setText("kate -n");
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
    EXPECT_EQ(ReadFile((trash + "piece of another set.007").toStdString()), "old piece");
    EXPECT_FALSE(shell.MoveToTrashConfirmed(Q(dir / "none")));
}
