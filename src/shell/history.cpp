/*
 * Builds the log of one operation, writes it as a text file and registers it in a list of recent
 * files held in the settings store. AddHistoryOpening starts the log, the caller adds its lines,
 * and SaveHistoryFile closes it, picks a slot, stores the entry and writes the file. The slot is
 * chosen from the index in memory, so LoadRecentHistory has to run before the first save.
 */
#include "history.h"

#include "formats.h"

#include <QFile>

namespace shell {

void AddHistoryOpening(HistoryLines& lines, const QString& title, const QDateTime& now) {
    lines.Clear();
    lines.Add(kOpeningSeparator);
    lines.Add(title);
    lines.Add(" " + platform::FormatFileDate(now));
    lines.Add(kOpeningSeparator);
    lines.Add(kSpacer);
}

QString HistoryFileName(const QDateTime& moment, QChar typeLetter) {
    return "H" + moment.toString("MMddHHmmss") + typeLetter + ".TXT";
}

QString NotesIndexText(const QString& notes) {
    QString text = notes.size() <= 1 ? QString("Notes not available") : notes;
    text = text.left(100).leftJustified(100, ' ');
    // Each line break is swapped for one blank after the cut, so the length stays 100; a CR LF
    // pair leaves two blanks.
    text.replace('\n', ' ');
    text.replace('\r', ' ');
    return text;
}

void LoadRecentHistory(platform::SettingsStore& store, HistoryIndex& index) {
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = store.Read(platform::HistorySlotKey(static_cast<int>(i + 1)));
}

void SaveRecentHistory(platform::SettingsStore& store, HistoryIndex& index) {
    for (size_t i = 0; i < index.size(); ++i) {
        const platform::SlotKey key = platform::HistorySlotKey(static_cast<int>(i + 1));
        // Clearing the slot in memory as well lets the next GetHistoryKey hand it out; until then
        // "##" counts as used.
        if (index[i] == "##") {
            index[i].clear();
            store.Write(key, "");
        } else if (!index[i].isEmpty()) {
            store.Write(key, index[i]);
        }
    }
    store.Sync();
}

int GetHistoryKey(const HistoryIndex& index) {
    for (size_t i = 0; i < index.size(); ++i)
        if (index[i].isEmpty()) return static_cast<int>(i + 1);
    return 1;
}

QString SaveHistoryFile(HistoryLines& lines, const QString& fileName, const QString& notes, const QString& subject,
                        HistoryIndex& index, platform::SettingsStore& store, const QString& startupFolder) {
    const QString typed = notes.size() <= 1 ? QString("Notes not available") : notes;
    lines.Add(typed);
    lines.Add(kSpacer);
    lines.Add(kClosingSeparator);
    lines.Add(kSpacer);

    const int slot = GetHistoryKey(index);
    // Slots count from 1 and the array from 0, so slot 3 is index 2. Tabs part the name, subject
    // and notes.
    index[static_cast<size_t>(slot - 1)] = fileName + "\t" + subject + "\t" + NotesIndexText(notes);
    store.Write(platform::HistorySlotKey(slot), index[static_cast<size_t>(slot - 1)]);
    SaveRecentHistory(store, index);

    // A file that cannot be written is skipped without a message; the index keeps the entry.
    QFile file(startupFolder + "/History/" + fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QByteArray text;
        for (const QString& line : lines.Lines()) text += line.toUtf8() + "\r\n";
        file.write(text);
    }
    return fileName;
}

}  // namespace shell
