#include "piece_header.h"

#include "formats.h"

#include <cstring>

namespace shell {

bool ReadSplitHeader(const QString& path, stamina::SplitHeader& header) {
    return stamina::DxSplitHeader(path.toStdString(), header) == 0;
}

bool HeaderUnreadable() { return stamina::LastErrorCode() != stamina::kNotAPiece; }

bool IsSplitPiece(const QString& path) {
    stamina::SplitHeader header{};
    return ReadSplitHeader(path, header);
}

bool IsValidHeaderDate(double date) { return platform::CheckDateValid(date); }

QString PiecePosition(const stamina::SplitHeader& header) {
    return QString::number(header.PieceNumber) + " of " + QString::number(header.PieceCount);
}

QString OriginalName(const stamina::SplitHeader& header) {
    // A file name ends at its first NUL: nothing after one can be part of it.
    const std::string field(header.OriginalName, ::strnlen(header.OriginalName, sizeof header.OriginalName));
    return QString::fromStdString(stamina::TrimSpaces(field));
}

QString HeaderDateLong(const stamina::SplitHeader& header) {
    return IsValidHeaderDate(header.OriginalDate) ? platform::FormatFileDate(platform::DateFromDays(header.OriginalDate))
                                                  : QString("<Unknown>");
}

QString HeaderDateGeneral(const stamina::SplitHeader& header) {
    return IsValidHeaderDate(header.OriginalDate) ? platform::GeneralDate(platform::DateFromDays(header.OriginalDate))
                                                  : QString("<Unknown>");
}
}  // namespace shell
