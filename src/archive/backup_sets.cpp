/*
 * Names, writes and reads the text files that hold backup sets. WriteBackupSet marks the notes
 * line with a leading tab and BackupSetNotes looks for that same tab, so the two must change
 * together.
 */
#include "backup_sets.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace archive {

QString BackupSetFileName(const QString& chosen) {
    // For "photos.2024" the part after the last dot is "2024", so the result is "photos.2024.txt";
    // "LIST.TXT" stays as it is.
    const qsizetype dot = chosen.lastIndexOf('.');
    const bool txt = dot >= 0 && chosen.mid(dot + 1).toUpper() == "TXT";
    return txt ? chosen : chosen + ".txt";
}

// Through a temporary file: a set that cannot be written whole leaves the old one as it was.
bool WriteBackupSet(const QString& path, const QString& notes, const QStringList& entries) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray text;
    if (!notes.isEmpty()) text += "\t" + notes.toUtf8() + "\r\n";
    for (const QString& entry : entries) text += entry.toUtf8() + "\r\n";
    if (file.write(text) != text.size()) return false;
    return file.commit();
}

QStringList ReadBackupSet(const QString& path) {
    QFile file(path);
    // Text mode turns the CR LF endings into plain line ends. A caller cannot tell an unreadable
    // file from an empty one.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd()) lines << in.readLine();
    return lines;
}

QString BackupSetNotes(const QString& firstLine) {
    return firstLine.startsWith('\t') ? firstLine.mid(1).trimmed() : QString("No notes available");
}

}  // namespace archive
