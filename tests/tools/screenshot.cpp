// Saves a PNG of the main window on each tab and of the shared windows, so that
// anyone can look at them: screenshot [--dark] OUTPUT_FOLDER
// --dark shows the windows as a dark desktop theme would.
#include "piece_progress_window.h"
#include "error_window.h"
#include "drive_windows.h"
#include "piece_header_window.h"
#include "merge_disk_window.h"
#include "quick_split_window.h"
#include "split_disk_window.h"
#include "merge_verify_window.h"
#include "zip_options_window.h"
#include "summary_window.h"
#include "file_replace_window.h"
#include "vantrel_main_window.h"
#include "stamina.h"
#include "tab_pages.h"
#include "dark_palette.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

void Settle() {
    // Long enough for the splash to close and every window to paint.
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Save(QWidget& window, const QString& folder, const QString& name) {
    window.show();
    Settle();
    const QString path = folder + "/" + name + ".png";
    const bool ok = window.grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

// What the screen shows of the main window and a window opened over it, so that
// the second is seen where it opens.
bool SaveScreenOver(QWidget& window, QWidget& over, const QString& folder, const QString& name) {
    Settle();
    const QRect area = window.frameGeometry().united(over.frameGeometry());
    const QString path = folder + "/" + name + ".png";
    const bool ok = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.removeAll("--dark") > 0) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(testing_support::DarkPalette());
    }
    const QString folder = QDir(arguments.value(0, "screenshots")).absolutePath();
    QDir().mkpath(folder);
    bool ok = true;

    // Something to show: a film, its three pieces and an archive in the Zip folder.
    const QString zip = QDir::currentPath() + "/Zip/";
    QDir().mkpath(zip);
    {
        QFile film(zip + "movie.mkv");
        if (film.open(QIODevice::WriteOnly)) film.write(QByteArray(3'000'000, 'v'));
    }
    for (int piece = 1; piece <= 3; ++piece)
        stamina::WriteSplitPiece(nullptr, 1'000'512, piece, (zip + "movie.mkv").toStdString(), (zip + "movie").toStdString());
    QProcess::execute("zip", {"-q", "-j", zip + "Test.zip", zip + "movie.001"});

    shell::frmVantrel window;
    app::AddTabPages(window);
    window.show();
    QEventLoop loop;
    QObject::connect(&window.Startup(), &shell::StartupSequence::SplashClosed, &loop, &QEventLoop::quit);
    loop.exec();
    using Tab = shell::frmVantrel::Tab;
    window.Page(Tab::Split)->TakeFile(zip + "movie.mkv");
    window.Page(Tab::Merge)->TakeFile(zip + "movie.001");
    window.Page(Tab::Unzip)->TakeFile(zip + "Test.zip");
    window.Page(Tab::Update)->TakeFile(zip + "Test.zip");
    window.Page(Tab::Encrypt)->TakeFile(zip + "movie.mkv");
    auto* tabs = window.findChild<QTabWidget*>("SSTab1");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        ok &= Save(window, folder, QString("main-%1-%2").arg(i).arg(tabs->tabText(i).toLower()));
    }

    // A file of today's size cut for a CD: a sparse 2 GB file, the size box set to
    // 700 MB and taken in as the tab takes a typed size when a file is selected.
    {
        QFile large(zip + "holiday.mkv");
        if (large.open(QIODevice::WriteOnly)) large.resize(2'000'000'000);
    }
    tabs->setCurrentIndex(Tab::Split);
    window.Page(Tab::Split)->findChild<QLineEdit*>("txtSegSize")->setText("700000000");
    window.Page(Tab::Split)->TakeFile(zip + "holiday.mkv");
    ok &= Save(window, folder, "main-split-700mb");
    // The piece progress window as a run opens it over the main window, half-way.
    {
        const std::unique_ptr<shell::frmAVI> running = window.Windows().ShowPieceProgress(
            "  " + zip + "holiday.mkv", "  " + zip + "holiday.002", "  Tuesday, December 15, 2026 10:20:00 PM");
        running->SetRunStep({2, 3, 699999488, 699999488, 2'000'000'000});
        running->Progress(42);
        ok &= SaveScreenOver(window, *running, folder, "piece-progress-over-main");
    }

    shell::frmError1 error("File not found", &window);
    ok &= Save(error, folder, "error");
    shell::frmReplace replace(window.Context().StartupFolder + "/Zip/movie.001", "1,457,664 Bytes",
                              "Friday, August 2, 2002 11:48:47 PM", &window);
    ok &= Save(replace, folder, "replace");
    shell::frmOverlay summary("Zip summary information", {"Zip archive:", "/home/user/Zip/Test.Zip", " ", "Options:"},
                              &window);
    ok &= Save(summary, folder, "summary");
    shell::frmAVI progress(window.Context(), &window);
    progress.SetLines("  /home/user/movie.mkv", "  /media/user/STICK/movie.001", "  Friday, August 2, 2002");
    progress.SetRunStep({3, 32, 250000000, 125000000, 4000000000});
    progress.Progress(42);
    ok &= Save(progress, folder, "piece-progress");
    merge::frmMerge diskette({zip + "movie.002", "Insert diskette 2 of 3", "2 of 3", zip + "restored/movie.mkv", zip,
                              zip + "*.*"},
                             window.Context(), window.Windows(), {}, &window);
    ok &= Save(diskette, folder, "merge-diskette");
    shell::frmHeader header(zip + "movie.002", &window);
    ok &= Save(header, folder, "piece-header");
    merge::frmVerify verify(zip + "movie.001", "movie.001", merge::PieceReach::Direct, window.Context().StartupFolder, {},
                            &window);
    ok &= verify.Check(window.Windows());
    ok &= Save(verify, folder, "merge-verify");
    split::frmSplitFile disk({"Insert diskette 2 of 3", zip + "movie.mkv", zip + "movie.002", zip}, window.Context(),
                             window.Windows(), window.Shell(), {}, &window);
    ok &= Save(disk, folder, "split-diskette");
    split::frmQuickSplit quick({zip + "movie.mkv", "movie.mkv", "2,500 bytes", "Matroska video", "", "rw-r--r--", zip,
                                "1457664", {}},
                               window, &window);
    ok &= Save(quick, folder, "quicksplit");
    // A USB stick that holds the whole set beside a file of the user's: the Split file
    // window before the last piece, the Merge file(s) window asking for the second.
    const QString stick = QDir::currentPath() + "/STICK/";
    QDir().mkpath(stick);
    window.Context().DriveTable.push_back({stick, '2'});
    {
        QFile notes(stick + "Holiday notes.txt");
        if (notes.open(QIODevice::WriteOnly)) notes.write("Pictures of the beach\n");
    }
    for (int piece = 1; piece <= 2; ++piece)
        QFile::copy(zip + "movie" + QString::fromStdString(stamina::PieceExtension(piece)),
                    stick + "movie" + QString::fromStdString(stamina::PieceExtension(piece)));
    split::frmSplitFile stickSplit({"Insert diskette 3 of 3", zip + "movie.mkv", stick + "movie.003", stick},
                                   window.Context(), window.Windows(), window.Shell(), {}, &window);
    ok &= Save(stickSplit, folder, "split-stick-whole-set");
    QFile::copy(zip + "movie.003", stick + "movie.003");
    merge::frmMerge stickMerge({stick + "movie.002", "Insert diskette 2 of 3", "2 of 3", zip + "restored/movie.mkv", stick,
                                stick + "*.*"},
                               window.Context(), window.Windows(), {}, &window);
    ok &= Save(stickMerge, folder, "merge-stick-whole-set");
    search::frmDrive drive("/", window.Windows(), &window);
    ok &= Save(drive, folder, "drive-info");
    search::frmDriveInfo statistics(window.Context(), &window);
    ok &= Save(statistics, folder, "volume-statistics");
    archive::frmZipOptions options(*window.Context().Settings, &window);
    ok &= Save(options, folder, "options");
    window.close();
    return ok ? 0 : 1;
}
