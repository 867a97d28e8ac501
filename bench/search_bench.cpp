// Times the Search tab's size search over a tree of many files against
// `find DIR -xdev -size +Nc`, and reports the longest pause of the window's event
// loop while the search runs; then the time to fill the grid with every file.
//
//   search_bench [folder] [number of files]
#include "vantrel_main_window.h"
#include "search_tab.h"
#include "tab_pages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr int kRuns = 5;
constexpr int kFilesPerFolder = 100;
constexpr int kThreshold = 4000;

double FindSeconds(const QString& folder) {
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        const std::string dir = folder.toStdString(), size = "+" + std::to_string(kThreshold) + "c";
        ::execlp("find", "find", dir.c_str(), "-xdev", "-size", size.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Every 50th file is larger than the threshold.
int MakeTree(const QString& folder, int files) {
    int large = 0;
    std::string small(100, 's'), big(kThreshold + 100, 'b');
    for (int i = 0; i < files; ++i) {
        const QString sub = folder + QString("/d%1").arg(i / kFilesPerFolder);
        if (i % kFilesPerFolder == 0) QDir().mkpath(sub);
        const std::string path = (sub + QString("/f%1.dat").arg(i)).toStdString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string& data = i % 50 == 0 ? big : small;
        if (i % 50 == 0) ++large;
        if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::exit(1);
        ::close(fd);
    }
    return large;
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString base = argc > 1 ? argv[1] : QDir::tempPath();
    const int files = argc > 2 ? std::atoi(argv[2]) : 200000;
    const QString work = base + "/vantrel-search-bench-" + QString::number(::getpid());
    QDir().mkpath(work + "/tree");
    QDir().mkpath(work + "/config");
    QDir().mkpath(work + "/start");
    ::setenv("XDG_CONFIG_HOME", (work + "/config").toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    QDir::setCurrent(work + "/start");
    const int large = MakeTree(work + "/tree", files);
    FindSeconds(work + "/tree");   // the tree into the cache

    shell::frmVantrel window;
    app::AddTabPages(window);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QApplication::processEvents();
    window.Context().DriveTable = {{work + "/tree/", '3'}};
    auto* tab = static_cast<search::SearchTab*>(window.Page(shell::frmVantrel::Search));
    tab->DrivesKnown();
    for (const char* box : {"SSOption6", "SSOption7", "SSOption8", "SSOption9", "SSOption66"})
        window.findChild<QCheckBox*>(box)->setChecked(false);
    window.findChild<QCheckBox*>("SSOption5")->setChecked(true);
    window.findChild<QLineEdit*>("txtFindSize")->setText(QString::number(kThreshold));

    // One search of files over `size` bytes: its time, and how long the window's
    // event loop went unserved at most (a timer that should tick every 5 ms).
    qint64 longestPause = 0;
    QString found;
    auto search = [&](int size) {
        // The window builds its drive table again when a mount comes or goes.
        window.Context().DriveTable = {{work + "/tree/", '3'}};
        window.findChild<QLineEdit*>("txtFindSize")->setText(QString::number(size));
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticker.start(5);
        window.findChild<QPushButton*>("cmdFindFiles")->click();
        while (!tab->Running()) QApplication::processEvents();
        while (tab->Running()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        found = window.findChild<QLabel*>("Lab4")->text();
        return static_cast<double>(t.nsecsElapsed()) / 1e9;
    };
    double ours = 1e30, theirs = 1e30;
    qint64 sizePause = 0;
    for (int run = 0; run < kRuns; ++run) {
        longestPause = 0;
        ours = std::min(ours, search(kThreshold));
        sizePause = std::max(sizePause, longestPause);
        theirs = std::min(theirs, FindSeconds(work + "/tree"));
    }
    std::printf("tree: %d files (%d over %d bytes), cache warm, best of %d runs\n", files, large, kThreshold, kRuns);
    std::printf("size search   ours %7.3f s   find -xdev -size +%dc %7.3f s   ratio %5.2f%s\n", ours, kThreshold,
                theirs, ours / theirs, ours / theirs <= 1.2 ? "  (target met)" : "  (target MISSED)");
    std::printf("result: %s; longest event-loop pause: %lld ms\n", qPrintable(found),
                static_cast<long long>(sizePause));
    // The same walk with no row to show, then every file into the grid: the
    // difference is what the rows cost.
    double none = 1e30, everything = 1e30;
    qint64 everyPause = 0;
    QString all;
    for (int run = 0; run < 3; ++run) {
        none = std::min(none, search(std::numeric_limits<int>::max()));
        longestPause = 0;
        everything = std::min(everything, search(0));
        everyPause = std::max(everyPause, longestPause);
        all = found;
    }
    const double fill = everything - none;
    std::printf("every file    ours %7.3f s   result: %s\n", everything, qPrintable(all));
    std::printf("grid fill     %7.3f s%s   longest event-loop pause: %lld ms%s\n", fill,
                fill <= 2.0 ? "  (target met)" : "  (target MISSED)", static_cast<long long>(everyPause),
                std::max(sizePause, everyPause) < 100 ? "  (target met)" : "  (target MISSED)");
    window.close();
    QDir(work).removeRecursively();
    return 0;
}
