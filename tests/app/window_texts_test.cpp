// What the windows say, read as a Linux user reads it: no texts of another
// platform's desktop (its file manager, its path separator, its drive letters).
#include "merge_disk_window.h"
#include "split_disk_window.h"
#include "vantrel_main_window.h"
#include "main_window.h"
#include "own_config.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

using namespace testing_support;

namespace {

// Every text of a window a user can see: captions, labels, tool tips, menu entries,
// tab captions, titles.
QStringList VisibleTexts(QWidget& window) {
    QStringList texts;
    // findChildren returns descendants only, so the window is added by hand; its own title and
    // tool tip would otherwise be missed.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets << &window;
    for (QWidget* w : widgets) {
        // The widget's name leads each entry so that a failed check tells where the text sits. The
        // prefix is searched too: a widget named after a forbidden word would be reported.
        const QString where = w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName();
        auto add = [&](const QString& text) {
            if (!text.isEmpty()) texts << where + ": " + text;
        };
        add(w->toolTip());
        add(w->windowTitle());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
        if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
        if (auto* e = qobject_cast<QLineEdit*>(w)) add(e->placeholderText());
        if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
        if (auto* m = qobject_cast<QMenu*>(w))
            for (QAction* a : m->actions()) add(a->text() + " " + a->toolTip());
        // Captions come from the tab bar by index, so tabs that are not selected are read as well.
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i) + " " + t->tabToolTip(i));
    }
    return texts;
}

// Returns the entries that match the pattern, so an empty list means a pass. Matching is
// case-sensitive: "D:/movie" is caught as a drive letter, "d:/movie" is not.
QStringList Leftovers(QWidget& window) {
    static const QRegularExpression other(
        R"(Windows|\\|My Computer|Recycle Bin|\.exe\b|\.hlp\b|\b[A-Z]:[/\\]|Control Panel|Start menu)");
    return VisibleTexts(window).filter(other);
}

class WindowTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The private configuration must stand before the main window opens, and TearDown drops
        // them in the opposite order.
        own = std::make_unique<OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"));
        main = OpenMainWindow();
        QDir().mkpath(Q(dir / "stick"));
    }
    void TearDown() override {
        main.Window.reset();
        own.reset();
    }
    TempDir dir;
    std::unique_ptr<OwnConfigAndFolder> own;
    MainWindow main;
};

}  // namespace

TEST_F(WindowTexts, MainWindowAndEveryTab) {
    // An empty list of texts would also have no leftovers; the minimum count proves that the
    // widgets were really read.
    ASSERT_GT(VisibleTexts(*main.Window).size(), 100);
    EXPECT_EQ(Leftovers(*main.Window), QStringList{});
}

TEST_F(WindowTexts, DisketteWindows) {
    // The requests are filled by position and the two types differ in order: here the prompt comes
    // first, in the merge request it is second.
    const split::DisketteRequest toStick{"Insert diskette 1 of 2", Q(dir / "movie"), Q(dir / "stick/movie.001"),
                                         Q(dir / "stick/")};
    split::frmSplitFile splitFile(toStick, main.Window->Context(), main.Window->Windows(), main.Window->Shell(),
                                  [](const QString&) {}, main.Window.get());
    // The exact wording is checked because the pattern only finds forbidden words and would accept
    // a missing tool tip.
    EXPECT_EQ(splitFile.findChild<QAbstractButton*>("cmdExplorer")->toolTip(), "Browse diskette in the file manager");
    EXPECT_EQ(Leftovers(splitFile), QStringList{});

    const merge::DisketteRequest fromStick{Q(dir / "stick/movie.002"), "Insert diskette 2 of 2", "movie.002",
                                           Q(dir / "movie"), Q(dir / "stick/"), "*.*"};
    merge::frmMerge mergeWindow(fromStick, main.Window->Context(), main.Window->Windows(), [](const QString&) {},
                                main.Window.get());
    EXPECT_EQ(Leftovers(mergeWindow), QStringList{});
}
