// A split going on: its progress window is not modal and lets events in, so a second
// press of Start must not start a second split inside the first.
#include "main_window.h"
#include "failure_print.h"
#include "own_config.h"
#include "qt_print.h"
#include "run_watch.h"
#include "split_tab.h"
#include "stamina.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace testing_support;

// Runs a split through the real main window and, from inside it, presses Start again and clicks
// another tab. The checks afterwards prove that neither took effect and that the pieces are still
// whole.
TEST(SplitLongRun, StartAndTheTabBarTakeNothingDuringTheSplit) {
    TempDir dir;
    QDir().mkpath(Q(dir / "start/Zip"));
    const std::string source = dir / "start/Zip/movie.mkv";
    WriteFile(source, RandomBytes(48 << 20, 9));
    OwnConfigAndFolder own(Q(dir / "config"), Q(dir / "start"), Q(dir / "start/Zip/"));
    MainWindow main = OpenMainWindow(true);
    shell::frmVantrel& window = *main.Window;
    auto* tabs = window.findChild<QTabWidget*>("SSTab1");
    tabs->setCurrentIndex(shell::frmVantrel::Split);
    auto* tab = static_cast<split::SplitTab*>(window.Page(shell::frmVantrel::Split));
    ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    // 12 MiB is a quarter of the file, yet the label must read 5. Each piece gives 512 bytes to
    // its header, so four hold 4 * 12582400 = 50329600 bytes, and the last 2048 of the 50331648
    // need a fifth.
    tab->findChild<QLineEdit*>("txtSegSize")->setText(QString::number(12 << 20));
    tab->findChild<QPushButton*>("cmdRefresh")->click();
    ASSERT_EQ(tab->findChild<QLabel*>("Lab0")->text(), "5");
    auto* start = tab->findChild<QPushButton*>("cmdSplit");
    ASSERT_TRUE(start->isEnabled());

    // Both begin as true, the value the checks below reject, so they pass only if the callback
    // really saw the controls disabled.
    bool startEnabled = true, tabBarEnabled = true;
    DuringRun during("frmAVI", [&] {
        startEnabled = start->isEnabled();
        tabBarEnabled = tabs->tabBar()->isEnabled();
        // A disabled button ignores click(), so this line does nothing unless the guard fails.
        start->click();
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(shell::frmVantrel::Merge).center());
    });
    start->click();
    ASSERT_TRUE(during.Acted());
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(tabBarEnabled);
    EXPECT_EQ(main.Dialogs->Errors, QStringList{}) << "a second split ran inside the first";
    EXPECT_EQ(window.findChild<QLabel*>("Lab11")->text(), "Split completed.");
    EXPECT_EQ(tabs->currentIndex(), shell::frmVantrel::Split);
    // Every piece whole: joined again they give the file back.
    const std::string rebuilt = dir / "rebuilt.mkv";
    // The pieces are joined in number order into one file, whose CRC32 must then equal that of the
    // source.
    for (int piece = 1; piece <= 5; ++piece)
        ASSERT_EQ(stamina::MergePiece({}, false, piece, rebuilt, dir / "start/Zip/movie"), stamina::Failure{})
            << piece << ": ";
    EXPECT_EQ(stamina::DxFileCRC32(rebuilt).Value, stamina::DxFileCRC32(source).Value);
    EXPECT_TRUE(start->isEnabled()) << "back after the run";
    EXPECT_TRUE(tabs->tabBar()->isEnabled());
}
