// What the command line can ask of the program before and after its window opens.
#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace shell {
class frmVantrel;
}

namespace app {

struct StartOptions {
    bool DataFolder = false;   // --data-folder
    bool SelfCheck = false;    // --self-check
    QStringList Files;         // FILE, made absolute against the folder the program started in
    QString Refusal;           // why a FILE given cannot be opened, for the status line
};
// Reads the command line; --help and --version answer and end the process here,
// before any window system is needed. Call it before the current folder changes.
StartOptions ReadStartOptions(int argc, char* argv[]);
// The same for an argument list (the program's name first) given in `startFolder`;
// a QCoreApplication must exist.
StartOptions ParseStartOptions(const QStringList& arguments, const QString& startFolder);

// Opens the command line's file on its tab once the window has finished starting (the
// drive lists are known then); a file that cannot be opened is named in the status line.
void OpenWhenStarted(shell::frmVantrel& window, const StartOptions& options);

// The program's icon: from the installed theme, else the one shipped beside the
// program's data, whatever the current folder is.
QIcon ProgramIcon();

// The folder the program keeps its work folders in when started from the desktop:
// $XDG_DATA_HOME/vantrel (made when missing).
QString DataFolder();
// Makes the data folder the current folder; false (with the reason) when it cannot.
bool EnterDataFolder(QString& error);

// Waits until the shown window has finished starting, then reports on `out` whether
// it is on screen and where each file the program ships was found. 0 when all is well.
int SelfCheck(shell::frmVantrel& window, QTextStream& out);

}  // namespace app
