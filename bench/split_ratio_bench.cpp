// The Split tab's whole split of a page-cache-warm large file into 200 MiB pieces
// (the runner with its sum, progress windows and history file, on the offscreen
// platform) against the system's `split -b 200M` plus one CRC pass of `cksum` over
// the file; the two sides take turns, best of five, dirty pages written out first.
//
//   split_ratio_bench [folder] [size in MiB]
#include "tab_bench.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 5;
constexpr qint64 kPieceSize = qint64{200} << 20;
constexpr double kTarget = 1.3;

void RemoveAllBut(const QString& folder, const QString& keep) {
    for (const QString& file : bench::FilesIn(folder))
        if (file != keep) QFile::remove(file);
}

}  // namespace

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString base = argc > 1 ? argv[1] : QDir::tempPath();
    const int mib = argc > 2 ? std::atoi(argv[2]) : 1024;

    bench::WorkFolder work(base, "vantrel-split-bench");
    const QString ours = work / "start/Zip", theirs = work / "theirs";
    QDir().mkpath(ours);
    QDir().mkpath(theirs);
    // The history file too, as a user who keeps them has it.
    work.Set("Settings/Sok", "1");
    QApplication app(argc, argv);
    const QString source = ours + "/big.bin";
    const std::string file = source.toStdString();
    bench::WriteRandomFile(source.toStdString(), mib);
    auto window = bench::OpenWindow();
    shell::frmVantrel& w = *window;
    bench::ShowTab(w, shell::frmVantrel::Split);

    // The history notes are answered as soon as they are asked.
    QTimer notes;
    QObject::connect(&notes, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->findChild<QPlainTextEdit*>("txtNotes")) return;
        modal->findChild<QPushButton*>("cmdOK")->click();
    });
    notes.start(5);

    auto split = [&] {
        RemoveAllBut(ours, source);
        bench::Touch(source);
        w.Page(shell::frmVantrel::Split)->TakeFile(source);
        w.findChild<QLineEdit*>("txtSegSize")->setText(QString::number(kPieceSize));
        bench::Click(w, "cmdRefresh");
        ::sync();
        const double seconds = bench::Seconds([&] { bench::Click(w, "cmdSplit"); });
        if (!w.findChild<QLabel*>("Lab11")->text().startsWith("Split completed.")) {
            std::fprintf(stderr, "the split did not complete: %s\n", qPrintable(w.findChild<QLabel*>("Lab11")->text()));
            std::exit(1);
        }
        return seconds;
    };
    double splitTool = 0, cksum = 0;
    auto system = [&] {
        RemoveAllBut(theirs, {});
        ::sync();
        splitTool = bench::Seconds([&] { bench::Run({"split", "-b", "200M", file, (theirs + "/big.").toStdString()}); });
        cksum = bench::Seconds([&] { bench::Run({"cksum", file}); });
        return splitTool + cksum;
    };

    split();   // the file into the cache, the window's first run behind it
    double best = 1e30, bestSystem = 1e30, bestSplitTool = 1e30, bestCksum = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        best = std::min(best, split());
        bestSystem = std::min(bestSystem, system());
        bestSplitTool = std::min(bestSplitTool, splitTool);
        bestCksum = std::min(bestCksum, cksum);
    }
    const int count = static_cast<int>(bench::FilesIn(ours).size()) - 1;
    std::printf("file: %d MiB of random bytes, cache warm, %d pieces of %lld MiB, best of %d runs\n", mib, count,
                static_cast<long long>(kPieceSize >> 20), kRuns);
    std::printf("Split tab (runner, progress windows, history)  %7.3f s\n", best);
    std::printf("split -b 200M + cksum                          %7.3f s  (split %.3f s, cksum %.3f s)\n", bestSystem,
                bestSplitTool, bestCksum);
    const double ratio = best / bestSystem;
    std::printf("ratio %.2f%s\n", ratio, ratio <= kTarget ? "  (target met)" : "  (target MISSED)");
    notes.stop();
    window->close();
    return 0;
}
