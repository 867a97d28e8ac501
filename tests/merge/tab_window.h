// The main window with every tab page, in its own settings and start folder, and
// the steps the Merge and Compare tab tests share.
#pragma once

#include "flex_grid.h"
#include "qt_print.h"
#include "vantrel_main_window.h"
#include "merge_tab.h"
#include "modal.h"
#include "own_config.h"
#include "main_window.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace testing_support {

// A stamp in the past that a fresh file cannot have by chance.
constexpr time_t kOriginalStamp = 989132889;   // 6 May 2001

class TabWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(Q(dir / "start/Zip"));
        QDir().mkpath(Q(dir / "out"));
        data = testing_support::RandomBytes(2500, 11);
        testing_support::WriteFile(dir / "start/Zip/movie.mkv", data);
        struct timespec times[2] = {{0, UTIME_OMIT}, {kOriginalStamp, 0}};
        ::utimensat(AT_FDCWD, (dir / "start/Zip/movie.mkv").c_str(), times, 0);
        own = std::make_unique<testing_support::OwnConfigAndFolder>(Q(dir / "config"), Q(dir / "start"),
                                                                   Q(dir / "start/Zip/"));
        // The merge tab reads its folders when it is made.
        QSettings ini(Q(dir / "config/VTRLCFG/VTRLCFG.ini"), QSettings::IniFormat);
        ini.setValue("Settings/OutputM", Q(dir / "out/"));
        ini.setValue("Settings/PathM", Q(dir / "start/"));
        ini.sync();
        window = OpenMainWindow().Window;
        merge = static_cast<merge::MergeTab*>(window->Page(shell::frmVantrel::Merge));
    }
    void TearDown() override {
        window.reset();
        own.reset();
    }
    template <typename T>
    T* Find(const char* name) {
        return FindChild<T>(window.get(), name);
    }
    QString Status() { return Find<QLabel>("Lab11")->text(); }
    QString Text(const char* box) { return Find<QLineEdit>(box)->text(); }
    void ShowTab(shell::frmVantrel::Tab tab) { Find<QTabWidget>("SSTab1")->setCurrentIndex(tab); }
    // Clicks an entry of a file list as the user would.
    void ClickEntry(const char* list, const QString& name) {
        auto* files = Find<QListWidget>(list);
        const QList<QListWidgetItem*> found = files->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualItemRect(found[0]).center());
    }
    // Splits movie.mkv on the Split tab into three pieces beside it.
    void SplitIntoThree() {
        ShowTab(shell::frmVantrel::Split);
        ClickEntry("File1", "movie.mkv");
        Find<QLineEdit>("txtSegSize")->setText("1512");
        Find<QPushButton>("cmdRefresh")->click();
        Find<QPushButton>("cmdSplit")->click();
        ASSERT_EQ(Status(), "Split completed.");
    }
    // The Merge tab shows the pieces of the Split tab's folder, the first one selected.
    void SelectFirstPiece() {
        ShowTab(shell::frmVantrel::Merge);
        Find<QPushButton>("cmdSelectSplitDir")->click();
        ClickEntry("File2", "movie.001");
    }
    // The rows of the Verify window, its Print pressed when `print`.
    QStringList VerifyRowsShown(bool print = false) {
        QStringList rows;
        OnNextModal([&](QWidget* verify) {
            auto* grid = verify->findChild<shell::FlexGrid*>("grdVerify");
            for (int r = 1; r < grid->Rows(); ++r) rows << grid->RowCells(r).join('|');
            if (print) verify->findChild<QPushButton*>("cmdPrint")->click();
            verify->findChild<QPushButton*>("cmdExit")->click();
        });
        Find<QPushButton>("cmdVerify")->click();
        return rows;
    }
    // Presses Verify and Cancel in the progress window of its reading as soon as it
    // shows: the windows that showed ("progress", and "verify" if one still opened).
    QStringList WindowsSeenWhenVerifyIsCancelled() {
        QStringList seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible()) continue;
                if (w->objectName() == "frmAVI" && !seen.contains("progress")) {
                    seen << "progress";
                    w->findChild<QPushButton*>("cmdCancel")->click();
                } else if (w->objectName() == "frmVerify") {
                    seen << "verify";
                    w->findChild<QPushButton*>("cmdExit")->click();
                }
            }
        });
        watch.start(0);
        Find<QPushButton>("cmdVerify")->click();
        watch.stop();
        return seen;
    }
    TempDir dir;
    std::string data;
    std::unique_ptr<testing_support::OwnConfigAndFolder> own;
    std::unique_ptr<shell::frmVantrel> window;
    merge::MergeTab* merge = nullptr;
};

// Answers the next error window and keeps its message.
inline void ExpectError(QString& message) {
    OnNextModal([&message](QWidget* error) {
        message = error->findChild<QLabel*>("lblMessage")->text();
        error->findChild<QPushButton*>("cmdExit")->click();
    });
}

}  // namespace testing_support
