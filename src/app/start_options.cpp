#include "start_options.h"

#include "vantrel_main_window.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMovie>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

namespace app {

StartOptions ReadStartOptions(int argc, char* argv[]) {
    QCoreApplication reader(argc, argv);
    QCoreApplication::setApplicationVersion("2.0");
    QCommandLineParser options;
    options.setApplicationDescription("Vantrel: cut large files into pieces, join them and prove the result.");
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption dataFolder("data-folder", "Work in " + DataFolder() + " (made when missing).");
    const QCommandLineOption selfCheck("self-check",
                                       "Start, report the window and the files found on standard output, and quit.");
    options.addOptions({dataFolder, selfCheck});
    options.process(reader);
    return {options.isSet(dataFolder), options.isSet(selfCheck)};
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
    out.flush();
    return ok ? 0 : 1;
}

}  // namespace app
