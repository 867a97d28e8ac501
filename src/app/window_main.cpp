#include "vantrel_main_window.h"
#include "start_options.h"
#include "tab_pages.h"

#include <QApplication>

// The window program, loaded by main only when no command is given, so that the
// command line never loads a window library.
extern "C" __attribute__((visibility("default"))) int VantrelWindowMain(int argc, char* argv[]) {
    const app::StartOptions options = app::ReadStartOptions(argc, argv);
    // The work folders are made in the start folder, so it has to be chosen first.
    QString error;
    if (options.DataFolder && !app::EnterDataFolder(error)) {
        QTextStream(stderr) << error << "\n";
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setDesktopFileName("vantrel");
    QApplication::setWindowIcon(app::ProgramIcon());
    shell::frmVantrel window;
    app::AddTabPages(window);
    app::OpenWhenStarted(window, options);
    window.show();
    if (options.SelfCheck) {
        QTextStream out(stdout);
        return app::SelfCheck(window, out);
    }
    return QApplication::exec();
}
