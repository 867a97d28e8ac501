#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Stands in for the main window until the window frame is built.
    QLabel window("Vantrel v2.0");
    window.setObjectName("frmVantrel");
    window.setWindowTitle("Vantrel v2.0");
    window.setAlignment(Qt::AlignCenter);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
