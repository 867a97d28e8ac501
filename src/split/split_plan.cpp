/*
 * Turns piece numbers, sizes and file facts into the names, menu entries, refusals and log lines
 * of a split. Piece names and size arithmetic come from the stamina functions, and the list texts
 * and the summary build on PiecePath and RecoveryPath rather than spelling names themselves. A log
 * starts with AddSplitHeader, which takes its body from SplitSummaryLines, and AddPieceLines then
 * adds one record for a written piece. The functions hold no state between calls, so the order of
 * calls matters for the log alone.
 */
#include "split_plan.h"

#include "formats.h"
#include "piece_sizes.h"
#include "recovery.h"
#include "set_names.h"
#include "stamina.h"

#include <QFile>
#include <QLocale>

#include <cmath>
#include <filesystem>
#include <functional>

namespace split {

QString SplitBaseName(const QString& name) {
    return QString::fromStdString(stamina::SplitBaseName(name.toStdString()));
}

QString PiecePath(const QString& folder, const QString& base, int piece) {
    return folder + base + QString::fromStdString(stamina::PieceExtension(piece));
}

QString RecoveryPath(const QString& folder, const QString& base, int number) {
    return folder + base + QString::fromStdString(stamina::RecoveryExtension(number));
}

// The overload with an error code reports a failed lookup as false instead of throwing, so a
// target that does not exist yet simply compares as different.
bool SameFile(const QString& a, const QString& b) {
    std::error_code error;
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString(), error);
}

namespace {

// Expects ascending numbers. For 8, 9, 10, 14 the first run goes from index 0 to 2 and names 8 and
// 10, then the search resumes at index 3 and names 14 alone. A repeated number is not the
// successor of the one before it, so it would start a run of its own. No numbers give an empty
// text.
QString NumberRunsText(const std::vector<int>& numbers, const std::function<QString(int)>& name) {
    QStringList runs;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        QString run = name(numbers[i]);
        // Two neighbours are joined by a comma because nothing lies between them: 3, 4 names both,
        // while 3, 4, 5 names 3 and 5 with a dash.
        if (last > i) run += (last == i + 1 ? ", " : " - ") + name(numbers[last]);
        runs << run;
        i = last + 1;
    }
    return runs.join(", ");
}

}  // namespace

QString PieceListText(const QString& base, const std::vector<int>& pieces) {
    return NumberRunsText(pieces, [&](int piece) { return PiecePath({}, base, piece); });
}

QString RecoveryListText(const QString& base, const std::vector<int>& numbers) {
    return NumberRunsText(numbers, [&](int number) { return RecoveryPath({}, base, number); });
}

std::vector<MenuSize> DisketteSizes() {
    // The padding is part of the menu text; TooManyPiecesText trims the outer blanks before it
    // quotes an entry.
    const QString tail = QString(4, ' ') + "3.5\"" + QString(2, ' ') + "Diskette";
    return {{"  720K" + tail, stamina::ParsePieceSize("floppy720")},
            {"1.44M" + tail, stamina::ParsePieceSize("floppy")},
            {"2.88M" + tail, stamina::ParsePieceSize("floppy288")}};
}

std::vector<MenuSize> MediaSizes() {
    std::vector<MenuSize> sizes;
    // Presets without a menu text are left out, and the entries keep the order of the preset
    // table. The text is passed with its length, so it needs no terminating zero.
    for (const stamina::PieceSizePreset& preset : stamina::PieceSizePresets())
        if (!preset.MenuText.empty())
            sizes.push_back({QString::fromUtf8(preset.MenuText.data(), static_cast<qsizetype>(preset.MenuText.size())),
                             preset.Bytes});
    return sizes;
}

QString TooManyPiecesText(int64_t fileSize) {
    const QString refusal = QString::fromUtf8(stamina::kTooManySplitPiecesText);
    std::vector<MenuSize> sizes = DisketteSizes();
    for (const MenuSize& size : MediaSizes()) sizes.push_back(size);
    // The first size that fits is the one named, so the lists must run from small to large:
    // diskettes first, then the media. A negative count is passed over like one that is too large.
    for (const MenuSize& size : sizes) {
        const int count = stamina::SplitPiecesForSize(size.Bytes, fileSize);
        if (count >= 0 && count <= stamina::kMostSplitPieces)
            return refusal + " - " + size.Text.trimmed() + " or larger fits";
    }
    return refusal + " - no size of the menu fits; choose Equal pieces...";
}

// The count becomes a size, and the size is counted back; it is accepted when both counts agree. A
// caller recognises a refusal by 0 bytes and a filled Refusal.
EqualPieces EqualPiecesSize(int64_t fileSize, const QString& countText) {
    bool whole = false;
    // The conversion clears the flag for empty text, for "2.5" and for a number too large for an
    // int, so these get the same refusal as 0 or 100.
    const int count = countText.trimmed().toInt(&whole);
    if (!whole || count < 1 || count > stamina::kMostSplitPieces)
        return {0, "The number of pieces must be a whole number from 1 to 99"};
    const int64_t bytes = stamina::PieceSizeForCount(fileSize, count);
    // A file of a few bytes cannot always be cut into as many pieces of one size.
    if (stamina::SplitPiecesForSize(bytes, fileSize) != count)
        return {0, QString("%1 bytes cannot be cut into %2 pieces of one size").arg(fileSize).arg(count)};
    return {bytes, {}};
}

// Call this once a size has been refused: it does not decide whether the text is valid, and
// whatever is neither blank nor above the limit gets the last message. Blanks around the text are
// ignored for the tests but kept in the quotation.
QString SizeRefusalText(const QString& typed, int64_t kept) {
    const QString stays = "; the piece size stays " + QString::number(kept) + " bytes";
    if (typed.trimmed().isEmpty()) return "No piece size typed" + stays;
    if (stamina::ParsePieceSize(typed.trimmed().toStdString()) > stamina::kHeaderSizeLimit)
        return "\"" + typed + "\" is larger than a piece can be: at most 256 TiB" + stays;
    return "\"" + typed + "\" is not a piece size: type bytes or a size such as 10M, 650MB, 1.5GiB" + stays;
}

// The rates are the line speeds divided by 8 bits: 28800 / 8 = 3600, 33600 / 8 = 4200 and 56000 /
// 8 = 7000. Nothing is taken off for protocol overhead.
int BytesPerSecond(int baudOption) {
    switch (baudOption) {
    case 2: return 4200;
    case 3: return 7000;
    default: return 3600;
    }
}

// Works in integers, so exact halves are recognised reliably. At 3600 bytes per second, 5400 bytes
// are 1 whole second and a rest of 1800, a half after an odd number, giving 2; 9000 bytes are 2
// and the same rest, and stay at 2.
int64_t TransferSeconds(int64_t pieceBytes, int baudOption) {
    const int64_t rate = BytesPerSecond(baudOption);
    const int64_t whole = pieceBytes / rate, rest = pieceBytes % rate;
    // Halves go to the even neighbour.
    if (2 * rest > rate || (2 * rest == rate && whole % 2 == 1)) return whole + 1;
    return whole;
}

QString TransferTimeText(int64_t t) {
    QString text = "Transfer time for 1 split file: ";
    if (t < 60) return text + QString::number(t) + " sec";
    if (t < 3600) return text + QString::number(t / 60) + " min  " + QString::number(t % 60) + " sec";
    // For 3725 seconds this gives 1 hr, then 125 / 60 = 2 min, then 3725 % 60 = 5 sec. Hours are
    // not carried over into days.
    return text + QString::number(t / 3600) + " hr  " + QString::number(t % 3600 / 60) + " min  " +
           QString::number(t % 60) + " sec";
}

// Eight pieces show eight pictures without the plus, nine or more show eight with it, and zero or
// a negative count shows none.
PieceGauge GaugeFor(int n) {
    PieceGauge gauge;
    gauge.Pictures = n > 7 ? 8 : (n >= 1 ? n : 0);
    gauge.Plus = n >= 9;
    return gauge;
}

QString LongDateTime(double days) {
    const QDateTime date = platform::DateFromDays(days);
    return date.isValid() ? platform::FormatFileDate(date) : QString();
}

QStringList SplitSummaryLines(const SplitSummary& s, bool printed) {
    QStringList lines =
        shell::FileDetailLines(s.SourcePath, s.TypeText, s.SizeText, s.ModifiedText, s.AttributeText, s.Crc32Text);
    if (printed) lines << QString(21, ' ');
    lines << shell::HistoryLabel("Split to directory", s.TargetFolder) << shell::HistoryLabel("# of split files", s.CountLabel)
          << shell::HistoryLabel("#Bytes per split", s.TypedSize + " Bytes");
    // The label is text and may still be empty or "0" before a size is chosen; the output names
    // are then left out.
    if (!s.CountLabel.isEmpty() && s.CountLabel != "0") {
        const QString first = PiecePath(s.TargetFolder, s.BaseName, 1);
        const int count = s.CountLabel.toInt();
        // A label that is not a number converts to 0 and lands here too, with the first name
        // alone.
        if (count < 2) {
            lines << shell::HistoryLabel("Output file name(s)", first);
        } else {
            // The last name is written from the count label as it stands, not as a piece name.
            lines << shell::HistoryLabel("Output file name(s)", first + "  -");
            // The padding brings the label to three digits: "7" becomes ".007" and "12" becomes
            // ".012". That holds for labels up to 99.
            lines << shell::kValueIndent + s.TargetFolder + s.BaseName + (count < 10 ? ".00" : ".0") + s.CountLabel;
        }
    }
    if (s.RecoveryPieces > 0) {
        lines << shell::HistoryLabel("Recovery pieces", QString::number(s.RecoveryPieces));
        const QString first = RecoveryPath(s.TargetFolder, s.BaseName, 1);
        if (s.RecoveryPieces == 1) {
            lines << shell::HistoryLabel("Recovery file(s)", first);
        } else {
            lines << shell::HistoryLabel("Recovery file(s)", first + "  -");
            lines << shell::kValueIndent + RecoveryPath(s.TargetFolder, s.BaseName, s.RecoveryPieces);
        }
    }
    lines << shell::kValueIndent + (s.ReplaceWarning ? "File replace warning" : "No file replace warning");
    return lines;
}

void AddSplitHeader(shell::HistoryLines& lines, const SplitSummary& s, const QDateTime& now) {
    shell::AddHistoryOpening(lines, " Vantrel - File split operation history file ", now);
    for (const QString& line : SplitSummaryLines(s, false)) lines.Add(line);
    lines.Add(shell::kSpacer);
    lines.Add(shell::kOpeningSeparator);
    lines.Add(shell::kSpacer);
}

void AddPieceLines(shell::HistoryLines& lines, const PieceRecord& p) {
    lines.Add((p.Recovery ? " Completed recovery piece " : " Completed split for file ") + QString::number(p.Piece) +
              " of " + QString::number(p.Count));
    lines.Add("    " + p.Path);
    // An unreadable record says "0 Bytes", whereas a piece that was read and is empty has no digit
    // before "Bytes", so the two cases can be told apart in the log.
    if (!p.InfoRead) {
        lines.Add("    0 Bytes");
        lines.Add("    Created date undetermined");
    } else {
        // "#,#" shows nothing for zero.
        lines.Add("    " + (p.Size == 0 ? QString() : platform::GroupedNumber(p.Size)) + " Bytes");
        // The date is tested first because LongDateTime returns an empty text for an invalid one,
        // which would leave a blank line in the log.
        lines.Add(platform::CheckDateValid(p.Date) ? "    " + LongDateTime(p.Date) : QString("    Created date undetermined"));
    }
    if (p.Diskette) {
        lines.Add("    Diskette volume serial number:  " + p.Serial);
        lines.Add("    Diskette volume Name:           " + p.VolumeName);
        if (p.SlackCleaned) lines.Add("    File slack bytes cleaned");
    }
    lines.Add(shell::kSpacer);
}

}  // namespace split
