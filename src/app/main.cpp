#include "frm_vantrel.h"
#include "start_options.h"
#include "startup.h"
#include "tab_pages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationVersion("2.0");
    QApplication::setDesktopFileName("vantrel");
    QCommandLineParser options;
    options.setApplicationDescription("Vantrel: cut large files into pieces, join them and prove the result.");
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption dataFolder("data-folder", "Work in " + app::DataFolder() + " (made when missing).");
    const QCommandLineOption selfCheck("self-check",
                                       "Start, report the window and the files found on standard output, and quit.");
    options.addOptions({dataFolder, selfCheck});
    options.process(app);

    // The work folders are made in the start folder, so it has to be chosen first.
    QString error;
    if (options.isSet(dataFolder) && !app::EnterDataFolder(error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QApplication::setWindowIcon(
        QIcon::fromTheme("vantrel", QIcon(shell::ShippedFile(QDir::currentPath(), "vantrel.png"))));
    shell::frmVantrel window;
    app::AddTabPages(window);
    window.show();
    if (options.isSet(selfCheck)) {
        QTextStream out(stdout);
        return app::SelfCheck(window, out);
    }
    return QApplication::exec();
}
