/*
 * Writes and reads backup set text files, and takes rows out of a grid whose last column holds row
 * numbers. A leading tab is all that tells a notes line from an entry, so WriteBackupSet and
 * BackupSetNotes must agree on it.
 */
#include "backup_sets.h"

#include <QFile>
#include <QTextStream>

namespace search {

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0));
}

QString BackupSetFileName(const QString& chosen) {
    const qsizetype dot = chosen.lastIndexOf('.');
    const bool txt = dot >= 0 && chosen.mid(dot + 1).toUpper() == "TXT";
    return txt ? chosen : chosen + ".txt";
}

bool WriteBackupSet(const QString& path, const QString& notes, const QStringList& entries) {
    QFile file(path);
    // Opened without text mode, so the CR LF pairs below are written unchanged.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray text;
    if (!notes.isEmpty()) text += "\t" + notes.toUtf8() + "\r\n";
    for (const QString& entry : entries) text += entry.toUtf8() + "\r\n";
    return file.write(text) == text.size();
}

QStringList ReadBackupSet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd()) lines << in.readLine();
    return lines;
}

QString BackupSetNotes(const QString& firstLine) {
    return firstLine.startsWith('\t') ? firstLine.mid(1).trimmed() : QString("No notes available");
}

}  // namespace search

#include "flex_grid.h"

namespace search {

void DropGridRow(shell::FlexGrid& grid, int row) {
    const int key = grid.Cols() - 1;
    for (int c = 0; c < key; ++c) grid.SetTextMatrix(row, c, "");
    // The key must exceed every real row number: dropping row 2 of 3 gives keys 1, 9999999999, 3,
    // which sort to 1, 3, 9999999999.
    grid.SetTextMatrix(row, key, "9999999999");
    grid.Sort(key, shell::FlexGrid::Order::Number, false);
    // Runs from the bottom up, because a removal shifts the rows below it.
    for (int r = grid.Rows() - 1; r >= 1; --r)
        if (grid.TextMatrix(r, 0).isEmpty()) grid.RemoveItem(r);
}

}  // namespace search
