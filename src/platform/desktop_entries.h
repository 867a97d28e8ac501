// The desktop's application registry (freedesktop.org): which program opens a mime
// type, and how its command line is built.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

struct DesktopEntry {
    QString Id;     // "org.gnome.gedit.desktop"
    QString Name;
    QString Exec;
};

// The default application for a mime type (or one of the types it derives from),
// as desktop entry id; empty when none is registered.
QString DefaultApplication(const QString& mimeType);
// Every application registered for a mime type, the default first.
QStringList ApplicationsFor(const QString& mimeType);
// Reads an installed desktop entry; Id is empty when there is none.
DesktopEntry FindDesktopEntry(const QString& id);

// The argument vector of a desktop entry's Exec line for one file: quoting undone,
// %f %F %u %U replaced by the file (appended when the line names none), other
// field codes dropped.
QStringList ExecArguments(const QString& exec, const QString& file);
// A command typed by the user split into its arguments, quotes kept together.
QStringList SplitCommand(const QString& command);

}  // namespace platform
