// The whole-file CRC of a large file shows the progress window, and its Cancel
// leaves everything as it was: no box filled, no piece written.
#include "main_window.h"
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
#include <QPushButton>
#include <QTabWidget>

#include <unistd.h>

using namespace testing_support;

namespace {

// Members are initialised in the order they are declared, and that order carries the setup: the
// folder, the large source file in it, the configuration, then the window, so the file exists
// before the window opens. Destruction runs backwards and closes the window before its
// configuration and folder go.
class CrcCancel : public ::testing::Test {
protected:
    // Sparse: cheap to make, yet its sum takes long enough to be cancelled.
    static bool MakeSource(const std::string& source) {
        QDir().mkpath(QFileInfo(Q(source)).path());
        // The file must exist before truncate can extend it. One MiB of random bytes is written,
        // then the size is raised to 4 GiB; the added part reads as zeros.
        WriteFile(source, RandomBytes(1 << 20, 5));
        return ::truncate(source.c_str(), off_t{4} << 30) == 0;
    }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no test runs on a short or missing
        // source.
        ASSERT_TRUE(made);
        window.findChild<QTabWidget*>("SSTab1")->setCurrentIndex(shell::frmVantrel::Split);
        tab = static_cast<split::SplitTab*>(window.Page(shell::frmVantrel::Split));
        ASSERT_TRUE(tab->SelectFileInList("movie.mkv"));
    }
    QString Text(const char* name) { return tab->findChild<QLineEdit*>(name)->text(); }
    // Presses `button` and Cancel in the progress window as soon as it shows.
    void PressAndCancel(const char* button) { PressAndCancel(tab->findChild<QPushButton*>(button)); }
    void PressAndCancel(QPushButton* button) {
        QString cancelledWhile;
        // The click further down returns only after the run has ended, so the callback has to be
        // in place first and act from inside the run.
        DuringRun during("frmAVI", [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "frmAVI" && w->isVisible()) {
                    cancelledWhile = w->findChild<QLabel*>("lblTo")->text();
                    w->findChild<QPushButton*>("cmdCancel")->click();
                }
        });
        button->click();
        EXPECT_TRUE(during.Acted()) << "no progress window showed during the sum";
        EXPECT_EQ(cancelledWhile, "  CRC32") << "Cancel came after the sum, not during it";
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->objectName() == "frmAVI" && w->isVisible()) << "the progress window stays after Cancel";
    }

    TempDir dir;
    const std::string source = dir / "start/Zip/movie.mkv";
    const bool made = MakeSource(source);
    OwnConfigAndFolder own{Q(dir / "config"), Q(dir / "start"), Q(dir / "start/Zip/")};
    MainWindow main = OpenMainWindow(true);
    shell::frmVantrel& window = *main.Window;
    split::SplitTab* tab = nullptr;
};

TEST_F(CrcCancel, TheCrcButtonFillsNoBox) {
    // Emptied first, so a value already in the box cannot be taken for one from the cancelled sum.
    tab->findChild<QLineEdit*>("txtCRC32")->setText("");
    PressAndCancel("cmdGetCRC32ValueS");
    EXPECT_EQ(Text("txtCRC32"), "");
    EXPECT_EQ(main.Dialogs->Errors, QStringList{});
}

TEST_F(CrcCancel, TheSplitStartsNoPiece) {
    // Four pieces of 1 GiB just miss holding the 4 GiB file, since each gives up 512 bytes to its
    // header, so Refresh counts 5.
    tab->findChild<QLineEdit*>("txtSegSize")->setText(QString::number(1 << 30));
    tab->findChild<QPushButton*>("cmdRefresh")->click();
    ASSERT_EQ(tab->findChild<QLabel*>("Lab0")->text(), "5");
    // Hidden files are listed too, so a leftover under a dotted name would also show as a
    // difference.
    const QStringList before = QDir(Q(dir / "start/Zip")).entryList(QDir::Files | QDir::Hidden);
    PressAndCancel("cmdSplit");
    EXPECT_EQ(QDir(Q(dir / "start/Zip")).entryList(QDir::Files | QDir::Hidden), before) << "a piece was written";
    EXPECT_EQ(window.findChild<QLabel*>("Lab11")->text(), "Split cancelled.");
    EXPECT_EQ(main.Dialogs->Errors, QStringList{});
}

// Print sums the file first: a Cancel there prints nothing.
TEST_F(CrcCancel, PrintPrintsNothing) {
    // The Print button is looked up in the window and not in the split tab, hence the overload
    // that takes the button itself.
    PressAndCancel(window.findChild<QPushButton*>("cmdPrint"));
    EXPECT_EQ(window.findChild<QLabel*>("Lab11")->text(), "Print request starting.");
    // entryList is empty for a missing folder as well, so this holds whether or not Reports was
    // created.
    EXPECT_EQ(QDir(Q(dir / "start/Reports")).entryList(QDir::Files), QStringList{}) << "no report was written";
}

}  // namespace
