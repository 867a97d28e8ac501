#include "frm_vantrel.h"
#include "tab_pages.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    shell::frmVantrel window;
    app::AddTabPages(window);
    window.show();
    return QApplication::exec();
}
