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
    OnNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownAt = dialog->directory().absolutePath();
        EXPECT_EQ(dialog->windowTitle(), "Please select the merge to directory");
        dialog->selectFile(start + "/Pieces");
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(BrowseForFolder(nullptr, start, "Please select the merge to directory"), start + "/Pieces");
    EXPECT_EQ(shownAt, start);
    OnNextModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(BrowseForFolder(nullptr, start, "Title"), "");
}

TEST(WindowUtils, WindowWithoutCloseCommandLeavesOnlyThroughItsButtons) {
    QDialog dialog;
    RemoveCloseCommand(dialog);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape does not close it";
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible()) << "its own buttons still do";
}
