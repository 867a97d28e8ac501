/*
 * Turns a piece's path into its set's base path and back into piece names, and words the merge
 * history. The log is built in order by its callers: the header first, then the block for a
 * replaced target if there was one, then the end lines. These functions just format the figures
 * they are given and read no files.
 */
#include "merge_plan.h"

#include "crc_text.h"
#include "drive_kinds.h"
#include "formats.h"
#include "set_names.h"

namespace merge {
QString TargetNameOf(const stamina::SplitHeader& header) {
    return QString::fromStdString(stamina::TargetNameOf(header));
}

bool IsPlainFileName(const QString& name) { return stamina::IsPlainFileName(name.toStdString()); }

// "big.zip.003" gives "big.zip", from which PieceOf makes "big.zip.001" for piece 1. Just the last
// extension goes, so the original's own one survives.
QString MergeBasePath(const QString& piecePath) {
    const qsizetype dot = piecePath.lastIndexOf('.');
    return dot < 0 ? piecePath : piecePath.left(dot);
}

QString PieceOf(const QString& base, int piece) { return base + QString::fromStdString(stamina::PieceExtension(piece)); }

QStringList MergeSummaryLines(const MergeSummary& m, bool printed) {
    QStringList lines =
        shell::FileDetailLines(m.PiecePath, m.TypeText, m.SizeText, m.ModifiedText, m.AttributeText, m.Crc32Text);
    // A line of blanks instead of an empty one, added for print alone; the history header has a
    // fixed number of lines.
    if (printed) lines << QString(21, ' ');
    lines << shell::HistoryLabel("Merge to directory", m.TargetFolder) << shell::HistoryLabel("Target file name", m.TargetName)
          << shell::HistoryLabel("# of merge files", m.CountText)
          << shell::kValueIndent + (m.ReplaceWarning ? "File replace warning" : "No file replace warning")
          << shell::kValueIndent + (m.RestoreDate ? "Restore date/time" : "Use current date/time");
    return lines;
}

void AddMergeHeader(shell::HistoryLines& lines, const MergeSummary& m, const QDateTime& now) {
    shell::AddHistoryOpening(lines, " Vantrel - File merge operation history file ", now);
    for (const QString& line : MergeSummaryLines(m, false)) lines.Add(line);
    lines.Add(shell::kSpacer);
    lines.Add(shell::kOpeningSeparator);
    lines.Add(shell::kSpacer);
}

// The size, date and checksum must be taken before the join, which puts the rebuilt file in the
// old one's place.
void AddReplacedBlock(shell::HistoryLines& lines, const QString& path, int64_t size, const QDateTime& modified,
                      uint32_t crc) {
    lines.Add(shell::HistoryLabel("Replaced file:", path));
    lines.Add(shell::kValueIndent + platform::GroupedNumber(size) + " Bytes");
    lines.Add(shell::kValueIndent + platform::FormatFileDate(modified));
    lines.Add(shell::kValueIndent + "CRC32: " + platform::CrcText(crc));
    lines.Add(" ");
}

void AddMergeEndLines(shell::HistoryLines& lines, bool directFlow, const QString& target, int64_t size,
                      const QDateTime& modified, uint32_t crc) {
    // Sets the end lines apart in the direct flow; in the diskette flow no spacer is added here.
    if (directFlow) lines.Add(shell::kSpacer);
    lines.Add(shell::HistoryLabel("Merge completed:", target));
    lines.Add(shell::kValueIndent + platform::GroupedNumber(size) + " Bytes");
    lines.Add(shell::kValueIndent + platform::FormatFileDate(modified));
    lines.Add(shell::kValueIndent + "CRC32: " + platform::CrcText(crc));
    lines.Add(shell::kSpacer);
    lines.Add(shell::kClosingSeparator);
    lines.Add(shell::kSpacer);
}

}  // namespace merge
