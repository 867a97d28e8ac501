// The longest pause of the window's event loop while the Split tab's CRC32 button,
// the split, the merge, the compare and the Encrypt tab work on a large file through
// the real tabs (offscreen platform), with the file, its pieces and the rebuilt file
// out of the page cache before each run; and each run's time.
//
//   event_loop_bench [folder] [size in MiB] [--drop-caches] [--hogs N]
//
// --drop-caches also drops the whole system's caches before each run (root only).
// --hogs N keeps N busy loops running beside the window the whole time (default 2),
// a processor shared with other work.
#include "tab_bench.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>


namespace {

constexpr int kRuns = 3;
constexpr qint64 kPieceSize = qint64{200} << 20;
constexpr qint64 kTargetMs = 100;

QString Text(shell::frmVantrel& window, const char* box) { return window.findChild<QLineEdit*>(box)->text(); }

// Busy loops on their own threads for as long as it lives.
class ProcessorHogs {
public:
    explicit ProcessorHogs(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
            });
    }
    ~ProcessorHogs() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool dropAll = false;
    int hogs = 2;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--drop-caches") == 0) dropAll = true;
        else if (std::strcmp(argv[i], "--hogs") == 0 && i + 1 < argc) hogs = std::atoi(argv[++i]);
        else args.push_back(argv[i]);
    }
    const QString base = !args.empty() ? args[0] : QDir::tempPath();
    const int mib = args.size() > 1 ? std::atoi(args[1]) : 1024;

    bench::WorkFolder work(base, "vantrel-loop-bench");
    const QString pieces = work / "start/Zip", out = work / "out";
    QDir().mkpath(pieces);
    QDir().mkpath(out);
    work.Set("Settings/PathM", pieces + "/");
    work.Set("Settings/OutputM", out + "/");
    QApplication app(argc, argv);
    const bench::RunFiles files{pieces + "/big.bin", pieces + "/big.001", out, pieces + "/secret.bin",
                                out + "/big.zip"};
    bench::WriteRandomFile(files.Source.toStdString(), mib);
    bench::WriteRandomFile(files.Secret.toStdString(), std::min(mib, 400));
    auto window = bench::OpenWindow();
    shell::frmVantrel& w = *window;
    const QString& source = files.Source;

    std::vector<bench::TabRun> steps = bench::TabRuns(w, files, kPieceSize);
    steps.insert(steps.begin() + 1, bench::TabRun{"CRC32 button", shell::frmVantrel::Split,
                                                  [&] {
                                                      w.Page(shell::frmVantrel::Split)->TakeFile(source);
                                                      w.findChild<QLineEdit*>("txtCRC32")->clear();
                                                  },
                                                  "cmdGetCRC32ValueS", [&] { return !Text(w, "txtCRC32").isEmpty(); }});

    std::printf("file: %d MiB of random bytes, pieces of %lld MiB, cache dropped for the files before each run%s\n",
                mib, static_cast<long long>(kPieceSize >> 20), dropAll ? " (and the whole system's)" : "");
    std::printf("event loop watched by a %d ms timer; a pause is the longest gap between its ticks\n",
                bench::LoopWatch::kTickMs);
    std::printf("%d busy loops run beside the window\n", hogs);
    const ProcessorHogs hogging(hogs);
    const bench::ModalAnswers answers;
    bench::LoopWatch watch(w);
    std::map<std::string, qint64> worst;
    bool allDone = true;
    for (int run = 1; run <= kRuns; ++run) {
        for (const bench::TabRun& step : steps) {
            bench::ShowTab(w, step.Tab);
            bench::Touch(source);
            step.Before();
            QApplication::processEvents();
            bench::DropFromCache(bench::FilesIn(pieces) + bench::FilesIn(out));
            if (dropAll && !bench::DropAllCaches()) std::printf("(the system's caches could not be dropped)\n");
            watch.Start();
            const double seconds = bench::Seconds([&] { bench::Click(w, step.Button); });
            watch.Stop();
            const bool done = step.Done();
            allDone = allDone && done;
            worst[step.Name] = std::max(worst[step.Name], watch.LongestGapMs());
            std::printf("run %d  %-13s %7.2f s  longest pause %5lld ms  %s  after %s\n", run, step.Name, seconds,
                        static_cast<long long>(watch.LongestGapMs()), done ? "done" : "NOT DONE",
                        qPrintable(watch.Where()));
        }
    }
    std::printf("\nlongest pause of the event loop over %d runs (target under %lld ms):\n", kRuns,
                static_cast<long long>(kTargetMs));
    for (const bench::TabRun& step : steps)
        std::printf("  %-13s %5lld ms%s\n", step.Name, static_cast<long long>(worst[step.Name]),
                    worst[step.Name] < kTargetMs ? "" : "  (target MISSED)");
    window->close();
    return allDone ? 0 : 1;
}
