/*
 * Exercises small helpers for windows and paths: a folder dialog, a dialog without a close
 * command, the expansion of a leading tilde, and the text for a drive that is not ready. The
 * folder dialog blocks its caller, so it is answered by a handler registered beforehand with
 * OnNextModal. The tilde tests swap the HOME variable through a scoped object, first around the
 * plain function with a table of inputs, then around a field that receives simulated key presses.
 */
#include "modal.h"
#include "qt_print.h"
#include "test_files.h"
#include "window_utils.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QTest>

using namespace shell;

using testing_support::OnNextModal;

TEST(WindowUtils, BrowseForFolderStartsAtTheFolderAndReturnsTheChoice) {
    testing_support::TempDir dir;
    const QString start = QString::fromStdString(dir.Path());
    QDir(start).mkdir("Pieces");
    QString shownAt;
    // Registered before the call below, which does not return until the dialog is closed.
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownAt = dialog->directory().absolutePath();
        EXPECT_EQ(dialog->windowTitle(), "Please select the merge to directory");
        dialog->selectFile(start + "/Pieces");
        // accept() is protected in QFileDialog but public in QDialog, hence the cast to the base.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(BrowseForFolder(nullptr, start, "Please select the merge to directory"), start + "/Pieces");
    EXPECT_EQ(shownAt, start);
    // A dismissed dialog gives an empty string, not the start folder.
    OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(BrowseForFolder(nullptr, start, "Title"), "");
}

TEST(WindowUtils, WindowWithoutCloseCommandLeavesOnlyThroughItsButtons) {
    QDialog dialog;
    RemoveCloseCommand(dialog);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    dialog.show();
    // Escape normally rejects a QDialog whatever its window flags, so taking the title bar's
    // button away would not be enough to pass.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape does not close it";
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible()) << "its own buttons still do";
}

namespace {

// HOME pointed at a folder of the test's choosing for as long as it lives.
class OwnHome {
public:
    // qgetenv returns an empty array for an unset variable and for an empty one, so whether HOME
    // was set is kept separately for the destructor.
    explicit OwnHome(const QByteArray& home) : set_(qEnvironmentVariableIsSet("HOME")), old_(qgetenv("HOME")) {
        qputenv("HOME", home);
    }
    ~OwnHome() {
        if (set_) qputenv("HOME", old_);
        else qunsetenv("HOME");
    }

private:
    bool set_;
    QByteArray old_;
};

}  // namespace

TEST(WindowUtils, TildeAtTheStartOfAPathIsTheHomeFolder) {
    struct Case {
        QByteArray Home;
        QString Typed, Path;
    };
    // A home ending in a slash gives no double one: /home/ann/ with ~/x is /home/ann/x. With a
    // home of / a lone ~ stays / and does not become an empty path. The tilde counts only as the
    // first character, and only alone or before a slash, so ~bob and text with a leading space
    // come back as typed.
    for (const Case& c : {Case{"/home/ann", "~", "/home/ann"}, Case{"/home/ann", "~/", "/home/ann/"},
                          Case{"/home/ann", "~/Zip/a b.zip", "/home/ann/Zip/a b.zip"},
                          Case{"/home/ann/", "~/x", "/home/ann/x"}, Case{"/", "~/x", "/x"}, Case{"/", "~", "/"},
                          Case{"/home/ann", "~bob/x", "~bob/x"}, Case{"/home/ann", "~backup", "~backup"},
                          Case{"/home/ann", "/tmp/~/x", "/tmp/~/x"}, Case{"/home/ann", " ~/x", " ~/x"},
                          Case{"/home/ann", "", ""}, Case{"/home/ann", "-~/x", "-~/x"}}) {
        // Lives for one round, so HOME is put back before the next case sets its own.
        OwnHome home(c.Home);
        EXPECT_EQ(ExpandHome(c.Typed), c.Path) << c.Typed.toStdString() << " with HOME " << c.Home.toStdString();
    }
}

TEST(WindowUtils, PathFieldTakesTheTildeAsItIsTyped) {
    testing_support::TempDir dir;
    OwnHome home(QByteArray::fromStdString(dir.Path()));
    const QString homePath = QString::fromStdString(dir.Path());
    QWidget owner;
    QLineEdit* field = MakePathField(&owner, "txtSomePath", "Where");
    EXPECT_EQ(field->objectName(), "txtSomePath");
    EXPECT_EQ(field->toolTip(), "Where");
    owner.show();
    field->setFocus();
    // The keys arrive one by one, so the text is replaced in mid-typing and the later characters
    // must land behind the inserted home folder; that needs the cursor at the end.
    QTest::keyClicks(field, "~/Zip/");
    EXPECT_EQ(field->text(), homePath + "/Zip/") << "at once, so the user sees where it goes";
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    QTest::keyClicks(field, "a.zip");
    EXPECT_EQ(field->text(), homePath + "/Zip/a.zip");

    field->clear();
    QTest::keyClicks(field, "~");
    EXPECT_EQ(field->text(), "~") << "it may still become ~name";
    // Return ends the entry, which settles that the lone tilde means the home folder.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), homePath);

    field->clear();
    QTest::keyClicks(field, "~bob/x");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "~bob/x");

    field->setText("~/set by the program");
    EXPECT_EQ(field->text(), "~/set by the program") << "only what the user types";

    QLineEdit* plain = MakeField(&owner, "txtPattern");
    plain->setFocus();
    QTest::keyClicks(plain, "~/x");
    EXPECT_EQ(plain->text(), "~/x") << "fields that hold no path keep it";
}

TEST(WindowUtils, DriveThatIsNotReadyIsNamedByItsRoot) {
    // The root gets a closing slash when it lacks one, and a plain / is not doubled.
    EXPECT_EQ(DriveNotReadyText("/media/ann/STICK/"), "Drive /media/ann/STICK/  is not ready");
    EXPECT_EQ(DriveNotReadyText("/media/ann/STICK"), "Drive /media/ann/STICK/  is not ready");
    EXPECT_EQ(DriveNotReadyText("/"), "Drive /  is not ready");
}
