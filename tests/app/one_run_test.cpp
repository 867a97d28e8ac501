// One run at a time: while any long run holds the window (a CRC32 sum, Verify's read
// of a set, QuickSplit's copy), no action that starts work can start, from any tab;
// Exit asks, stops the run and quits only once it has unwound.
#include "main_window.h"
#include "merge_tab.h"
#include "modal.h"
#include "own_config.h"
#include "qt_print.h"
#include "run_watch.h"
#include "split_tab.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <unistd.h>

using namespace testing_support;

namespace {

// Every button that starts work, in the tabs and on the command bar.
const char* const kStarts[] = {
    "cmdSplit",     "cmdGetCRC32ValueS", "cmdbuildQSplit", "cmdMerge",      "cmdGetCRC32ValueM", "cmdVerify",
    "cmdCompare",   "cmdGetCRC32ValueC", "cmdFindFiles",   "cmdStartUnzip", "cmdStartZip",       "cmdStartZipUpdate",
    "cmdRepairFix", "cmdRepairForceFix", "cmdEncrypt",     "cmdViewEncrypt", "cmdPrint",         "cmdReset",
    "cmdBrowseZipOptions",
};

// The piece progress window on screen, when one is.
QWidget* ShownProgress() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmAVI" && w->isVisible()) return w;
    return nullptr;
}

class OneRun : public ::testing::Test {
protected:
    // Sparse: cheap to make, yet reading it takes long enough to act during it.
    static bool MakeBig(const std::string& path, off_t size) {
        QDir().mkpath(QFileInfo(Q(path)).path());
        WriteFile(path, RandomBytes(1 << 20, 5));
        return ::truncate(path.c_str(), size) == 0;
    }
    void SetUp() override {
        ASSERT_TRUE(made);
        window.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Split);
        splitTab = static_cast<split::SplitTab*>(window.Page(shell::frmVantrel::Split));
        ASSERT_TRUE(splitTab->SelectFileInList("movie.mkv"));
    }
    QStringList Files() const { return QDir(Q(dir / "start/Zip")).entryList(QDir::Files | QDir::Hidden); }
    // Tries every start during the run; the ones that could be pressed.
    QStringList PressEveryStart() {
        QStringList live;
        for (const char* name : kStarts) {
            auto* button = window.findChild<QPushButton*>(name);
            if (!button) {
                live << QString(name) + " (missing)";
                continue;
            }
            if (button->isEnabled()) live << name;
            button->click();
        }
        return live;
    }

    TempDir dir;
    const std::string source = dir / "start/Zip/movie.mkv";
    const bool made = MakeBig(source, off_t{4} << 30);
    OwnConfigAndFolder own{Q(dir / "config"), Q(dir / "start"), Q(dir / "start/Zip/")};
    MainWindow main = OpenMainWindow(true);
    shell::frmVantrel& window = *main.Window;
    split::SplitTab* splitTab = nullptr;
};

// "Get CRC32 value" of a large file: every other start stays dead until it ends.
TEST_F(OneRun, NothingStartsDuringACrcSum) {
    QStringList live;
    bool tabsLocked = false;
    const QStringList before = Files();
    DuringRun during("frmAVI", [&] {
        live = PressEveryStart();
        tabsLocked = !window.findChild<QTabWidget*>("SSTab1")->isEnabled();
        ShownProgress()->findChild<QPushButton*>("cmdCancel")->click();
    });
    splitTab->findChild<QPushButton*>("cmdGetCRC32ValueS")->click();
    ASSERT_TRUE(during.Acted());
    EXPECT_EQ(live, QStringList{});
    EXPECT_TRUE(tabsLocked);
    EXPECT_EQ(Files(), before) << "nothing was written by a start pressed during the sum";
    EXPECT_EQ(main.Dialogs->Errors, QStringList{});
    EXPECT_TRUE(splitTab->findChild<QPushButton*>("cmdSplit")->isEnabled()) << "back after the run";
}

// Verify reads a plain set's data against its checksum file before its window shows:
// no split starts meanwhile.
TEST_F(OneRun, NothingStartsWhileVerifyReadsASet) {
    ASSERT_TRUE(MakeBig(dir / "start/Zip/set/disk.001", off_t{3} << 30));
    WriteFile(dir / "start/Zip/set/disk.002", "the rest");
    WriteFile(dir / "start/Zip/set/disk.crc", "filename=disk.img\nsize=3221225480\ncrc32=00000000\n");
    window.ShowTab(shell::frmVantrel::Merge);
    auto* mergeTab = static_cast<merge::MergeTab*>(window.Page(shell::frmVantrel::Merge));
    mergeTab->SelectForMerge(Q(dir / "start/Zip/set/disk.001"));
    QStringList live;
    DuringRun during("frmAVI", [&] {
        live = PressEveryStart();
        ShownProgress()->findChild<QPushButton*>("cmdCancel")->click();
    });
    window.findChild<QPushButton*>("cmdVerify")->click();
    ASSERT_TRUE(during.Acted());
    EXPECT_EQ(live, QStringList{});
    EXPECT_FALSE(QFileInfo::exists(Q(dir / "start/Zip/movie.001"))) << "no split ran inside the verify";
}

// QuickSplit's copy is a run: its own Start and fields wait for it, so one set is cut
// at one size, and Exit of the main window stops it, closes QuickSplit and quits.
TEST_F(OneRun, QuickSplitCopiesOnceAndExitStopsIt) {
    window.Context().DriveTable.push_back({Q(dir / "start/Zip/"), '3'});
    const QString out = Q(dir / "start/Zip/quick/");
    QDir().mkpath(out);
    QStringList live;
    bool quickOpen = true;
    OnNextModal([&](QWidget* quick) {
        auto* size = quick->findChild<QLineEdit*>("txtSize");
        size->setText("1000000000");
        emit size->textEdited(size->text());
        quick->findChild<QLineEdit*>("txtTarget")->setText(out);
        auto* during = new DuringRun("frmQuickSplit", [&, quick] {
            for (const char* name : {"cmdStart", "cmdBrowse", "txtSize"})
                if (quick->findChild<QWidget*>(name)->isEnabled()) live << name;
            quick->findChild<QPushButton*>("cmdStart")->click();
            // The main window's Exit: asked, answered yes by the script.
            window.close();
        }, [quick] { return quick->findChild<QProgressBar*>("prgCopy")->value() > 0; });
        QObject::connect(quick, &QObject::destroyed, [during, &quickOpen] {
            quickOpen = false;
            delete during;
        });
        quick->findChild<QPushButton*>("cmdStart")->click();
    });
    splitTab->findChild<QPushButton*>("cmdbuildQSplit")->click();
    EXPECT_FALSE(quickOpen || window.isVisible()) << "QuickSplit and the main window closed once the copy stopped";
    EXPECT_EQ(live, QStringList{});
    EXPECT_EQ(main.Dialogs->StopQuestions, QStringList{"A QuickSplit is running. Stop it and quit?"});
    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(written.contains("movie.bat")) << "a stopped copy writes no batch file";
    for (const QString& name : written)
        EXPECT_EQ(QFileInfo(out + name).size(), 1000000000) << name.toStdString() << ": only whole pieces keep a name";
}

// An Exit before the split's progress window has shown (its first 50 ms) is not lost:
// the split stops with no piece written and the window quits.
TEST_F(OneRun, AnExitInTheFirstMomentsOfASplitStopsIt) {
    splitTab->findChild<QLineEdit*>("txtSegSize")->setText(QString::number(1 << 30));
    splitTab->findChild<QPushButton*>("cmdRefresh")->click();
    const QStringList before = Files();
    bool progressShown = true;
    QTimer::singleShot(0, [&] {
        progressShown = ShownProgress() != nullptr;
        window.close();
    });
    splitTab->findChild<QPushButton*>("cmdSplit")->click();
    QApplication::processEvents();
    EXPECT_FALSE(progressShown) << "the Exit came too late to try the first moments";
    EXPECT_EQ(main.Dialogs->StopQuestions, QStringList{"A split is running. Stop it and quit?"});
    EXPECT_EQ(Files(), before) << "no piece, no partial file";
    EXPECT_EQ(window.findChild<QLabel*>("Lab11")->text(), "Split cancelled.");
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
