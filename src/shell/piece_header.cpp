/*
 * Reads the header of a piece and turns its fields into display texts. ReadSplitHeader fills the
 * struct from the file, and the text functions work on that struct alone, so it must have been
 * read successfully first.
 */
#include "piece_header.h"

#include "formats.h"
#include "piece_set_check.h"
#include "set_names.h"

namespace shell {

bool ReadSplitHeader(const QString& path, stamina::SplitHeader& header) {
    return !stamina::DxSplitHeader(path.toStdString(), header).Failed();
}

bool IsSplitPiece(const QString& path) {
    stamina::SplitHeader header{};
    return ReadSplitHeader(path, header);
}

bool IsValidHeaderDate(double date) { return platform::CheckDateValid(date); }

QString PiecePosition(const stamina::SplitHeader& header) {
    return QString::number(header.PieceNumber) + " of " + QString::number(header.PieceCount);
}

QString OriginalName(const stamina::SplitHeader& header) { return QString::fromStdString(stamina::StoredName(header)); }

QString HeaderDateLong(const stamina::SplitHeader& header) {
    // The date is checked before it is converted, so a number out of range ends as "<Unknown>" and
    // never reaches DateFromDays.
    return IsValidHeaderDate(header.OriginalDate) ? platform::FormatFileDate(platform::DateFromDays(header.OriginalDate))
                                                  : QString("<Unknown>");
}

QString HeaderDateGeneral(const stamina::SplitHeader& header) { return HeaderDateGeneral(header.OriginalDate); }

QString HeaderDateGeneral(double date) {
    return IsValidHeaderDate(date) ? platform::GeneralDate(platform::DateFromDays(date)) : QString("<Unknown>");
}
}  // namespace shell
