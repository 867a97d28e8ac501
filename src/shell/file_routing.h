// Files handed to the window from outside it (dropped, named on the command line,
// chosen in the desktop's file window) go to the tab that works on their kind.
#pragma once

#include "tab_host.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace shell {

struct FileRoute {
    std::optional<TabHost::Tab> Tab;   // empty when the file is refused
    QString Refusal;                    // the status text then
    QString Path{};                     // the file the tab takes: the set's first piece for a piece
};

// A program-encrypted file goes to Encrypt; a ".001" piece and any other piece of a set
// (ours, a recovery piece, a piece of another tool's set) to Merge, at the set's first
// piece; a ".zip" to Unzip; any other file to Split. A folder, a missing path or
// anything but a regular file is refused.
FileRoute RouteFor(const QString& path);

// Shows the file's tab with the file selected; false (the status line says why)
// when it is refused.
bool OpenOnItsTab(TabHost& window, const QString& path);

// The local files among dropped or pasted URLs, in their order.
QStringList LocalFiles(const QList<QUrl>& urls);

// Opens the first file on its tab; when several were given, the status line says
// that only the first was taken. False when none was given.
bool OpenFirstOf(TabHost& window, const QStringList& files);

}  // namespace shell
