#include "start_options.h"

#include "file_routing.h"
#include "startup.h"
#include "vantrel_main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMovie>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace app {

StartOptions ReadStartOptions(int argc, char* argv[]) {
    QCoreApplication reader(argc, argv);
    StartOptions options = ParseStartOptions(QCoreApplication::arguments(), QDir::currentPath());
    // A name Qt cannot hold byte for byte (not UTF-8) would name another file; the
    // options are plain ASCII, so such an argument is the file.
    for (int i = 1; i < argc; ++i)
        if (QFile::encodeName(QFile::decodeName(argv[i])) != QByteArray(argv[i]))
            options.Refusal = QFile::decodeName(argv[i]) + ": The file name is not valid UTF-8.";
    if (!options.Refusal.isEmpty()) options.Files.clear();
    return options;
}

StartOptions ParseStartOptions(const QStringList& arguments, const QString& startFolder) {
    QCoreApplication::setApplicationVersion("2.0");
    QCommandLineParser parser;
    parser.setApplicationDescription("Vantrel: cut large files into pieces, join them and prove the result.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataFolder("data-folder", "Work in " + DataFolder() + " (made when missing).");
    const QCommandLineOption selfCheck("self-check",
                                       "Start, report the window and the files found on standard output, and quit.");
    parser.addOptions({dataFolder, selfCheck});
    parser.addPositionalArgument("FILE",
                                 "A file to open on its tab: pieces on Merge, archives on Unzip, encrypted files "
                                 "on Encrypt, any other on Split. Put -- before a name that starts with -.",
                                 "[FILE]");
    parser.process(arguments);
    StartOptions options{parser.isSet(dataFolder), parser.isSet(selfCheck), {}, {}};
    // Relative to where the user was, not to the data folder entered later.
    for (const QString& file : parser.positionalArguments()) options.Files << QDir(startFolder).absoluteFilePath(file);
    return options;
}

void OpenWhenStarted(shell::frmVantrel& window, const StartOptions& options) {
    if (options.Files.isEmpty() && options.Refusal.isEmpty()) return;
    QObject::connect(&window.Startup(), &shell::StartupSequence::DeferredStepDone, &window, [&window, options] {
        if (!options.Refusal.isEmpty()) window.SetStatus(options.Refusal);
        else shell::OpenFirstOf(window, options.Files);
    });
}

QIcon ProgramIcon() {
    return QIcon::fromTheme("vantrel", QIcon(shell::InstalledFile("vantrel.png")));
}

QString DataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vantrel";
}

bool EnterDataFolder(QString& error) {
    const QString folder = DataFolder();
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
        error = "Cannot use the data folder " + folder;
        return false;
    }
    return true;
}

int SelfCheck(shell::frmVantrel& window, QTextStream& out) {
    QEventLoop started;
    QObject::connect(&window.Startup(), &shell::StartupSequence::DeferredStepDone, &started, &QEventLoop::quit);
    QTimer::singleShot(10000, &started, &QEventLoop::quit);
    started.exec();

    bool ok = window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
    out << "main window: " << (ok ? "shown" : "not shown") << "\n";
    out << "start folder: " << window.Context().StartupFolder << "\n";
    for (const char* name : {"Vantrel.html", "Readme.txt", "Vantrel.gif"}) {
        const QString path = window.ShippedFile(name);
        const bool found = QFileInfo(path).isFile();
        ok &= found;
        out << name << ": " << (found ? path : QString("missing")) << "\n";
    }
    // The progress windows' animation must decode, not merely exist.
    QMovie animation(window.ShippedFile("Vantrel.gif"));
    const bool plays = animation.isValid() && animation.frameCount() > 1;
    ok &= plays;
    out << "animation: " << (plays ? QString::number(animation.frameCount()) + " frames" : QString("unreadable")) << "\n";
    const bool icon = !QApplication::windowIcon().isNull();
    ok &= icon;
    out << "window icon: " << (icon ? "set" : "missing") << "\n";
    // Where a file given on the command line went.
    if (const auto* tabs = window.findChild<QTabWidget*>("SSTab1")) out << "tab: " << tabs->currentWidget()->objectName() << "\n";
    if (const auto* status = window.findChild<QLabel*>("Lab11")) out << "status: " << status->text() << "\n";
    out.flush();
    return ok ? 0 : 1;
}

}  // namespace app
