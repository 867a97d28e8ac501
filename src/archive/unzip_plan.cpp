/*
 * Builds the texts for archive grids and extractions from plain values, without touching the
 * control or any window. ArchiveGridFormat and ArchiveGridRow describe the same eleven columns and
 * must keep the same order. AddUnzipHistory reads the first nine cells of such rows by index, so
 * moving a column changes the history as well.
 */
#include "unzip_plan.h"

#include "formats.h"

namespace archive {
namespace {

// 7 becomes "07" and 12 stays "12"; a longer number is not cut.
QString Two(int value) { return QString("%1").arg(value, 2, 10, QChar('0')); }

// Cut to the width, trimmed, then filled to the width.
QString Field(const QString& cell, int width) { return cell.left(width).trimmed().leftJustified(width, ' '); }

}  // namespace

// In each heading "<", ">" and "^" align the column left, right and centre, and the padding spaces
// widen it. The last two headings are empty: those columns carry the plain sizes used for sorting.
QString ArchiveGridFormat() {
    return QStringList{"<File Name" + QString(52, ' '), ">Size(Zip)  ", ">Size(Unzip)", ">Ratio",
                       "^DateStamp" + QString(20, ' '), "^CRC32         ", "^Signature     ", "^Version  ",
                       "^Level       ", "", ""}
        .join('|');
}

QString LevelName(int type) {
    switch (type) {
    case 1: return "None";
    case 2: return "Super Fast";
    case 3: return "Fast";
    case 4: return "Normal";
    case 5: return "Maximum";
    default: return {};
    }
}

// The sizes appear twice, grouped for reading in cells 1 and 2 and as bare digits in cells 9 and
// 10. A stamp comes out as "03/07/2021  09:05:02", month first.
QString ArchiveGridRow(const MemberInfo& m) {
    const QString stamp = Two(m.Month) + "/" + Two(m.Day) + "/" + QString::number(m.Year) + "  " + Two(m.Hour) + ":" +
                          Two(m.Minute) + ":" + Two(m.Second);
    return QStringList{m.Name,
                       platform::GroupedNumber(m.CompressedSize),
                       platform::GroupedNumber(m.UncompressedSize),
                       QString::number(m.Ratio) + "%",
                       stamp,
                       m.Crc,
                       QString::number(m.Signature),
                       QString::number(m.Version),
                       LevelName(m.Type),
                       QString::number(m.CompressedSize),
                       QString::number(m.UncompressedSize)}
        .join('\t');
}

// -f is added only beside -o. Freshen alone gives "-o -f"; with all three options set the result
// is "-n -j".
QString UnzipSwitchText(const UnzipOptions& o) {
    QString text = o.NeverOverwrite ? "-n" : "-o";
    if (o.RemoveFolders) text += " -j";
    if (o.Freshen && !o.NeverOverwrite) text += " -f";
    return text;
}

QString UnzipEntries(const QString& pattern) { return pattern == "*.*" ? QString("*") : pattern; }

QStringList UnzipSummaryLines(const QString& archive, const QString& target, const QString& pattern,
                              const UnzipOptions& o) {
    return {"Unzip the following zip archive:",
            archive,
            " ",
            "Target directory:",
            target,
            " ",
            "Unzip options:",
            "Include file names with pattern  ' " + pattern + " '",
            o.RemoveFolders ? "Do not include directory entries" : "Include directory entries",
            o.Freshen ? "Freshen existing target files only" : "Add/update target files",
            o.NeverOverwrite ? "Do not overwrite existing target files"
                             : "Overwrite existing target files with current version"};
}

void AddUnzipHistory(shell::HistoryLines& lines, const QString& archive, const QString& target,
                     const QList<QStringList>& rows, const QDateTime& now) {
    shell::AddHistoryOpening(lines, " Vantrel - Unzip file operation history file ", now);
    lines.Add(shell::HistoryLabel("File name to unzip", archive));
    lines.Add(shell::HistoryLabel("Target directory", target));
    lines.Add(shell::kSpacer);
    for (const QStringList& cells : rows) {
        // A row with fewer cells gives blanks, which Field() pads, so the columns still line up.
        auto cell = [&cells](int i) { return i < cells.size() ? cells[i] : QString(); };
        // A member takes two lines: name, sizes and ratio here, then stamp, CRC, signature,
        // version and level. The name is cut to 23 characters, while a ratio of "100%" just fits
        // its 4. Cells 9 and 10 are left out, as they repeat the sizes.
        lines.Add(" " + Field(cell(0), 23) + " " + Field(cell(1), 13) + " " + Field(cell(2), 13) + " " +
                  Field(cell(3), 4));
        lines.Add("     " + Field(cell(4), 23) + " " + Field(cell(5), 9) + " " + Field(cell(6), 9) + " " +
                  Field(cell(7), 5) + " " + Field(cell(8), 9));
    }
    lines.Add(shell::kSpacer);
    lines.Add(QString(59, '='));
    lines.Add(shell::kSpacer);
}

}  // namespace archive
