// A zip run going on: its progress window is not modal and lets events in, so Start
// and the tab bar must take nothing, and Exit must stop the run the way its Cancel
// does before the program quits.
#include "archive_window.h"
#include "run_watch.h"
#include "zip_plan.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace testing_support;

namespace {

// Answers every summary window: the first one goes on, any later one (the summary of
// a second run) is counted and cancelled.
class SummaryAnswers {
public:
    SummaryAnswers() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != "frmOverlay" || modal == last_) return;
            last_ = modal;
            ++Count;
            modal->findChild<QPushButton*>(Count == 1 ? "cmdContinue" : "cmdCancel")->click();
        });
        poll_.start(5);
    }
    int Count = 0;

private:
    QTimer poll_;
    QWidget* last_ = nullptr;
};

class ZipLongRun : public ArchiveWindow {
protected:
    // A folder entry of zeros that takes zip a while to read.
    void AddBigEntry(qint64 bytes) {
        QDir().mkpath(Q(dir / "big"));
        QFile big(Q(dir / "big/zeros.txt"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(bytes));
        big.close();
        Add(archive::FolderEntry(Q(dir / "big"), false));
    }
    QPushButton* StartButton() { return Find<QPushButton>("cmdStartZip"); }
    QTabBar* TabBar() { return Find<QTabWidget>("SSTab1")->tabBar(); }
};

}  // namespace

TEST_F(ZipLongRun, StartAndTheTabBarTakeNothingDuringTheRun) {
    AddBigEntry(400LL << 20);
    SummaryAnswers summaries;
    bool startEnabled = true, tabBarEnabled = true;
    DuringRun during("frmAVI2", [&] {
        startEnabled = StartButton()->isEnabled();
        tabBarEnabled = TabBar()->isEnabled();
        StartButton()->click();
        QTest::mouseClick(TabBar(), Qt::LeftButton, {}, TabBar()->tabRect(shell::frmVantrel::Unzip).center());
    });
    StartButton()->click();
    ASSERT_TRUE(during.Acted());
    EXPECT_FALSE(startEnabled);
    EXPECT_FALSE(tabBarEnabled);
    EXPECT_EQ(summaries.Count, 1) << "a second run started inside the first";
    EXPECT_EQ(Panel(), "0. Normal end");
    EXPECT_EQ(RunProgram({"unzip", "-tq", dir / "out/a.zip"}), 0);
    EXPECT_EQ(Find<QTabWidget>("SSTab1")->currentIndex(), shell::frmVantrel::Zip);
    EXPECT_TRUE(StartButton()->isEnabled()) << "back after the run";
    EXPECT_TRUE(TabBar()->isEnabled());
}

// The program's own event loop runs here, as in the real program: it ends when the
// main window has closed.
TEST_F(ZipLongRun, ExitDuringTheRunCancelsItAndThenQuits) {
    AddBigEntry(3LL << 30);
    SummaryAnswers summaries;
    DuringRun during("frmAVI2", [&] {
        testing_support::AnswerNextModal("Yes");
        Find<QPushButton>("cmdExit")->click();
    },
                     [] { return RunningChildren("/usr/bin/zip") > 0; });
    QTimer::singleShot(0, [&] { StartButton()->click(); });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    giveUp.start(240000);
    const int code = QApplication::exec();
    giveUp.stop();
    EXPECT_EQ(code, 0) << "the program quit by itself";
    ASSERT_TRUE(during.Acted());
    EXPECT_EQ(Panel(), "99. Operation cancelled") << "stopped as Cancel stops it";
    EXPECT_EQ(RunningChildren("/usr/bin/zip"), 0);
    EXPECT_EQ(QDir(Q(dir / "out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
        << "nothing half-written beside the archive";
    EXPECT_EQ(QDir(Q(dir / "tmp/corvzip32-" + std::to_string(::getuid()))).entryList({"zi*"}, QDir::Files | QDir::Hidden),
              QStringList{});
    EXPECT_FALSE(window->isVisible());
    QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
    EXPECT_FALSE(ini.value("Settings/frmVantrel").toString().isEmpty()) << "the exit steps ran";
}
