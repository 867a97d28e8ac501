// Backup sets: the Zip tab's list saved as a text file in the BkupSet folder, with an
// optional first line of notes (a tab, then the notes).
#pragma once

#include <QString>
#include <QStringList>

namespace archive {

// The chosen name with ".txt" appended unless it already ends in ".txt" (any case).
QString BackupSetFileName(const QString& chosen);
// Writes the notes line (when there are notes) and the entries, CR LF each.
bool WriteBackupSet(const QString& path, const QString& notes, const QStringList& entries);
// Every line of the file; an empty list when it cannot be read.
QStringList ReadBackupSet(const QString& path);
// The notes a set's first line carries, or "No notes available".
QString BackupSetNotes(const QString& firstLine);

}  // namespace archive
