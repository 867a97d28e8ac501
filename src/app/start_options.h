// What the command line can ask of the program before and after its window opens.
#pragma once

#include <QString>
#include <QTextStream>

namespace shell {
class frmVantrel;
}

namespace app {

struct StartOptions {
    bool DataFolder = false;   // --data-folder
    bool SelfCheck = false;    // --self-check
};
// Reads the command line; --help and --version answer and end the process here,
// before any window system is needed.
StartOptions ReadStartOptions(int argc, char* argv[]);

// The folder the program keeps its work folders in when started from the desktop:
// $XDG_DATA_HOME/vantrel (made when missing).
QString DataFolder();
// Makes the data folder the current folder; false (with the reason) when it cannot.
bool EnterDataFolder(QString& error);

// Waits until the shown window has finished starting, then reports on `out` whether
// it is on screen and where each file the program ships was found. 0 when all is well.
int SelfCheck(shell::frmVantrel& window, QTextStream& out);

}  // namespace app
