#include "frm_vantrel.h"
#include "split_tab.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    shell::frmVantrel window;
    window.SetPage(shell::frmVantrel::Split, new split::SplitTab(window));
    window.show();
    return QApplication::exec();
}
