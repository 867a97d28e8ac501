// The desktop's application registry (freedesktop.org): which program opens a mime
// type, and how its command line is built.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct DesktopEntry {
    QString Id;     // "org.gnome.gedit.desktop"
    QString Name;
    QString Exec;   // with the string escapes undone, the quoting kept
    QString Icon;
    QString Path;   // the entry's file
    bool Terminal = false;   // the program needs a terminal to run in
};

// The application that opens a mime type (or one of the types it derives from), as
// desktop entry id: the first registered one that can run here, so a terminal
// program only when there is a terminal emulator. Empty when none is registered.
QString DefaultApplication(const QString& mimeType);
// Every application registered for a mime type, the default first.
QStringList ApplicationsFor(const QString& mimeType);
// Those of them that can run here: terminal programs only with a terminal emulator.
QStringList RunnableApplicationsFor(const QString& mimeType);
// Reads an installed desktop entry; Id is empty when there is none, when it is
// hidden, or when its TryExec program is not installed.
DesktopEntry FindDesktopEntry(const QString& id);

// The argument vector of a desktop entry's Exec line for one file: quoting undone,
// %f %F %u %U replaced by the file's absolute path or URL (appended when the line
// names none), %i %c %k by the icon, name and entry file, other field codes dropped.
QStringList ExecArguments(const DesktopEntry& entry, const QString& file);
// A command typed by the user split into its arguments, quotes kept together.
QStringList SplitCommand(const QString& command);

}  // namespace platform
