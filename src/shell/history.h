// The conventions every history file shares: the in-memory log, the file name, the
// separators, the notes, and the 500-slot index in section "History".
#pragma once

#include "settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

namespace shell {

inline const QString kOpeningSeparator = " " + QString(58, '=') + " ";
inline const QString kClosingSeparator = QString(59, '=') + " ";
inline const QString kSpacer = "  ";
// Values of the labelled lines start in column 22.
inline const QString kValueIndent(21, ' ');
// " Label" filled with blanks to 21 characters, then the value.
inline QString HistoryLabel(const QString& label, const QString& value) {
    return (" " + label).leftJustified(21, ' ') + value;
}
// The labelled lines of a file's details that split and merge summaries start with.
inline QStringList FileDetailLines(const QString& path, const QString& type, const QString& size,
                                   const QString& modified, const QString& attributes, const QString& crc32) {
    return {HistoryLabel("Filename", path),          HistoryLabel("Type", type),
            HistoryLabel("Size", size),              HistoryLabel("Modified", modified),
            HistoryLabel("Attributes:", attributes), HistoryLabel("CRC32", crc32)};
}

// The log of one split, merge, zip or unzip; lines past 10000 are not kept.
class HistoryLines {
public:
    static constexpr int kMaxLines = 10000;
    void Clear() { lines_.clear(); }
    void Add(const QString& line) {
        if (lines_.size() < kMaxLines) lines_ << line;
    }
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
};

// The five lines every history file opens with: separator, title, the moment,
// separator, spacer. The log is emptied first.
void AddHistoryOpening(HistoryLines& lines, const QString& title, const QDateTime& now);

// "H" + month, day, hour, minute, second (two digits each) + the type letter + ".TXT":
// "S" split, "M" merge, "U" unzip, "Z" zip.
QString HistoryFileName(const QDateTime& moment, QChar typeLetter);
// The notes as the index keeps them: "Notes not available" for at most one
// character, line breaks as blanks, cut or filled to exactly 100 characters.
QString NotesIndexText(const QString& notes);

// Slots 1 to 500 as indexes 0 to 499; "" is free, "##" a deleted entry.
using HistoryIndex = std::array<QString, 500>;
void LoadRecentHistory(platform::SettingsStore& store, HistoryIndex& index);
// "##" slots become free and are written as ""; other free slots are not written.
void SaveRecentHistory(platform::SettingsStore& store, HistoryIndex& index);
// The first free slot (1-based), or 1 when all 500 are used.
int GetHistoryKey(const HistoryIndex& index);

// Closes the log with the notes (as typed, then a spacer, the closing separator and
// a spacer), registers it in the index under the subject and writes the file into
// the History folder with CR LF line ends. Returns the file name.
QString SaveHistoryFile(HistoryLines& lines, const QString& fileName, const QString& notes, const QString& subject,
                        HistoryIndex& index, platform::SettingsStore& store, const QString& startupFolder);

}  // namespace shell
