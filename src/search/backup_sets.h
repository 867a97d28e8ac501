// Backup sets: the Zip tab's list saved as a text file in the BkupSet folder, with an
// optional first line of notes (a tab, then the notes).
#pragma once

#include <QString>
#include <QStringList>

namespace search {

// A name read from the settings or from a grid names a file only when it is a plain
// file name: no folder part, not "." or "..". Anything else counts as a missing file.
bool IsPlainFileName(const QString& name);

// The chosen name with ".txt" appended unless it already ends in ".txt" (any case).
QString BackupSetFileName(const QString& chosen);
// Writes the notes line (when there are notes) and the entries, CR LF each.
bool WriteBackupSet(const QString& path, const QString& notes, const QStringList& entries);
// Every line of the file; an empty list when it cannot be read.
QStringList ReadBackupSet(const QString& path);
// The notes a set's first line carries, or "No notes available".
QString BackupSetNotes(const QString& firstLine);

}  // namespace search

namespace shell {
class FlexGrid;
}

namespace search {

// Takes a row out the way the Logs and Backup sets grids do: its cells are emptied,
// the rows go back to the order of their numbers in the last column (the emptied one
// last) and the empty row is removed.
void DropGridRow(shell::FlexGrid& grid, int row);

}  // namespace search
