// The window on a slow folder (a throttled FUSE mount of our own, standing in for a USB
// stick or a network folder): a split of a large file into it, a merge out of it, a
// compare, an encryption of a file in it and a zip into it, through the real tabs on
// the offscreen platform. For each: the longest pause of the window's event loop, and, in a second
// run cancelled in its progress window a moment (150 ms) after its start, the time from
// Cancel to the run's end.
//
//   slow_folder_bench [folder] [size in MiB] [MB/s]     (root, or fusermount3 for others)
#include "tab_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <signal.h>
#include <spawn.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>


#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

extern char** environ;

namespace {

constexpr qint64 kPieceSize = qint64{64} << 20;
constexpr qint64 kTargetPauseMs = 100, kTargetCancelMs = 500;
constexpr int kCancelAfterMs = 150;
constexpr long kFuseMagic = 0x65735546;

// The slow folder, mounted for as long as it lives.
class SlowFolder {
public:
    SlowFolder(const QString& backing, const QString& mount, const QString& rate) : mount_(mount) {
        QDir().mkpath(backing);
        QDir().mkpath(mount);
        const std::string program = SLOW_FOLDER_PROGRAM, from = backing.toStdString(), at = mount.toStdString(),
                          speed = rate.toStdString();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(from.c_str()),
                        const_cast<char*>(at.c_str()), const_cast<char*>(speed.c_str()), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
        for (int waited = 0; pid_ > 0 && waited < 500 && !Mounted(); ++waited) ::usleep(10000);
    }
    ~SlowFolder() {
        if (pid_ <= 0) return;
        const std::string at = mount_.toStdString();
        const pid_t unmount = Spawn({"/bin/umount", at});
        if (unmount > 0) ::waitpid(unmount, nullptr, 0);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool Mounted() const {
        struct statfs st {};
        return ::statfs(mount_.toStdString().c_str(), &st) == 0 && st.f_type == kFuseMagic;
    }

private:
    static pid_t Spawn(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        return ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
    }
    QString mount_;
    pid_t pid_ = -1;
};

// Clicks Cancel of the progress window on screen (a piece run's or an archive run's);
// false when none shows.
bool CancelShownRun() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((w->objectName() == "frmAVI" || w->objectName() == "frmAVI2") && w->isVisible()) {
            w->findChild<QPushButton*>("cmdCancel")->click();
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString base = argc > 1 ? argv[1] : QDir::tempPath();
    const int mib = argc > 2 ? std::atoi(argv[2]) : 256;
    const QString rate = argc > 3 ? argv[3] : "20";

    bench::WorkFolder work(base, "vantrel-slow-bench");
    const QString slow = work / "slow", out = work / "out";
    QDir().mkpath(out);
    QApplication app(argc, argv);
    SlowFolder folder(work / "slow-backing", slow, rate);
    if (!folder.Mounted()) {
        std::fprintf(stderr, "the slow folder could not be mounted at %s\n", qPrintable(slow));
        return 1;
    }
    // Written beside the throttle: only the runs' own writes are slowed.
    const bench::RunFiles files{slow + "/big.bin", slow + "/big.001", out, slow + "/secret.bin", slow + "/big.zip"};
    bench::WriteRandomFile((work / "slow-backing/big.bin").toStdString(), mib);
    bench::WriteRandomFile((work / "slow-backing/secret.bin").toStdString(), std::max(1, mib / 4));
    work.Set("Settings/PathM", slow + "/");
    work.Set("Settings/OutputM", out + "/");
    auto window = bench::OpenWindow();
    shell::frmVantrel& w = *window;
    const std::vector<bench::TabRun> steps = bench::TabRuns(w, files, kPieceSize);

    std::printf("slow folder: writes at %s MB/s; file: %d MiB of random bytes, pieces of %lld MiB\n", qPrintable(rate),
                mib, static_cast<long long>(kPieceSize >> 20));
    std::printf("event loop watched by a %d ms timer; a cancelled run is cancelled %d ms after its start\n\n",
                bench::LoopWatch::kTickMs, kCancelAfterMs);
    bench::LoopWatch watch(w);
    const bench::ModalAnswers answers;
    struct Result {
        double Seconds = 0;
        bool Done = false;
        qint64 PauseMs = 0, CancelMs = -1;
        QString Where;
    };
    std::map<std::string, Result> results;
    for (const bench::TabRun& step : steps) {
        bench::ShowTab(w, step.Tab);
        step.Before();
        QApplication::processEvents();
        Result& r = results[step.Name];
        watch.Start();
        r.Seconds = bench::Seconds([&] { bench::Click(w, step.Button); });
        watch.Stop();
        r.Done = step.Done();
        r.PauseMs = watch.LongestGapMs();
        r.Where = watch.Where();
    }
    // Each run again, cancelled a moment after its start; the split last, as its cancel
    // leaves the set short.
    for (size_t i = 1; i <= steps.size(); ++i) {
        const bench::TabRun& step = steps[i % steps.size()];
        bench::ShowTab(w, step.Tab);
        step.Before();
        QApplication::processEvents();
        QElapsedTimer sinceStart, sinceCancel;
        bool cancelled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (cancelled || sinceStart.elapsed() < kCancelAfterMs || !CancelShownRun()) return;
            cancelled = true;
            sinceCancel.start();
        });
        poll.start(5);
        sinceStart.start();
        bench::Click(w, step.Button);
        poll.stop();
        results[step.Name].CancelMs = cancelled ? sinceCancel.elapsed() : -1;
    }
    bool allDone = true, allMet = true;
    for (const bench::TabRun& step : steps) {
        const Result& r = results[step.Name];
        const bool met = r.PauseMs < kTargetPauseMs && r.CancelMs >= 0 && r.CancelMs < kTargetCancelMs;
        allDone = allDone && r.Done;
        allMet = allMet && met;
        std::printf("%-16s %7.2f s %s  longest pause %5lld ms  Cancel to end %5lld ms%s\n", step.Name, r.Seconds,
                    r.Done ? "done    " : "NOT DONE", static_cast<long long>(r.PauseMs),
                    static_cast<long long>(r.CancelMs), met ? "" : "  (target MISSED)");
        if (!met) std::printf("%16s longest pause after %s\n", "", qPrintable(r.Where));
    }
    std::printf("\ntargets: longest pause under %lld ms, Cancel to the run's end under %lld ms\n",
                static_cast<long long>(kTargetPauseMs), static_cast<long long>(kTargetCancelMs));
    window->close();
    return allDone && allMet ? 0 : 1;
}
