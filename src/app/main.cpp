#include "app_context.h"
#include "startup_sequence.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Stands in for the main window until the window frame is built.
    QLabel window("Vantrel v2.0");
    window.setObjectName("frmVantrel");
    window.setWindowTitle("Vantrel v2.0");
    window.setAlignment(Qt::AlignCenter);
    window.resize(525, 427);
    shell::AppContext context;
    auto* startup = new shell::StartupSequence(window, context, {});
    startup->Load();
    window.show();
    QObject::connect(&app, &QApplication::aboutToQuit, [&] { startup->Unload({}); });
    return QApplication::exec();
}
