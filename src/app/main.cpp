#include "frm_vantrel.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    shell::frmVantrel window;
    window.show();
    return QApplication::exec();
}
