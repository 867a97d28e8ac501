// A split set checked piece by piece against its first piece's header.
#include "piece_set_check.h"
#include "set_names.h"

#include "drive_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace stamina {
namespace {

// Up to and including the last '.'; empty when there is none.
std::string UpToDot(const std::string& text) {
    // For "photo.jpg.001" this gives "photo.jpg.", so a piece's digits can be appended directly.
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(0, dot + 1);
}

// Dates compare as the windows show them: to the second, all dates outside the
// header's years alike.
bool SameShownDate(double a, double b) {
    // When only one date is a record date they differ; when neither is, they match. The conversion
    // below therefore only sees record dates.
    if (!IsRecordDate(a) || !IsRecordDate(b)) return IsRecordDate(a) == IsRecordDate(b);
    int64_t secondsA = 0, secondsB = 0, nanoseconds = 0;
    return FromOleDate(a, secondsA, nanoseconds) && FromOleDate(b, secondsB, nanoseconds) && secondsA == secondsB;
}

SetCheckRow Named(std::string shown, std::string path) {
    SetCheckRow row;
    row.Name = std::move(shown);
    row.Path = std::move(path);
    return row;
}

// Leaves Message empty and Errors at 0; comparing the row with the first piece is left to
// CheckPieceSet.
SetCheckRow Headed(std::string shown, std::string path, const SplitHeader& header) {
    SetCheckRow row = Named(std::move(shown), std::move(path));
    row.HasHeader = true;
    row.Number = header.PieceNumber;
    row.Count = header.PieceCount;
    row.OriginalName = StoredName(header);
    row.Date = header.OriginalDate;
    return row;
}

// HasHeader stays false, so Number, Count, OriginalName and Date keep their defaults and mean
// nothing in such a row.
SetCheckRow Headless(std::string shown, std::string path, std::string message, int errors) {
    SetCheckRow row = Named(std::move(shown), std::move(path));
    row.Message = std::move(message);
    row.Errors = errors;
    return row;
}

}  // namespace

// Day 25569 is 1970-01-01, so 25569.5 becomes 43200 seconds, shown as noon that day. Rounding to
// microseconds before the floor keeps a value a hair below a whole second from showing the second
// before.
std::string IsoDate(double days) {
    if (!IsRecordDate(days)) return {};
    // The days count local time already: read them as a clock that has no zone.
    const auto seconds = static_cast<time_t>(std::floor(std::round((days - 25569.0) * 86400.0 * 1e6) / 1e6));
    struct tm wall {};
    if (::gmtime_r(&seconds, &wall) == nullptr) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &wall);
    return text;
}

PieceReach ReachOf(char driveKind) {
    if (driveKind == '1') return PieceReach::Diskette;
    return TakesRemovableFlow(driveKind) ? PieceReach::Removable : PieceReach::Direct;
}

SetCheck CheckPieceSet(const std::string& path, const std::string& name, PieceReach reach) {
    SetCheck check;
    const size_t dot = path.rfind('.');
    SplitHeader first{};
    // The dot test must come first, since the substr after it relies on a found dot. The file is
    // opened only when the extension is exactly "001".
    if (dot == std::string::npos || path.substr(dot + 1) != "001" || DxSplitHeader(path, first).Failed()) return check;
    check.FirstIsPiece = true;
    check.Rows.push_back(Headed(name, path, first));
    const std::string base = UpToDot(path), shownBase = UpToDot(name), refName = StoredName(first);
    // The header's count can go far beyond 99, but at most 99 rows are made. A count of 1 skips
    // both loops below.
    const int last = std::min<int>(first.PieceCount, 99);
    // `base` ends in the dot already.
    auto piecePath = [&](int i) { return base + PieceExtension(i).substr(1); };
    // A set spread over several disks: only the first piece is here.
    bool othersOnOtherDisks = reach == PieceReach::Diskette;
    if (reach == PieceReach::Removable) {
        othersOnOtherDisks = true;
        // Stops at the first other piece found. That one file turns the set into one checked like
        // a direct set, so its missing pieces then count as errors.
        for (int i = 2; i <= last && othersOnOtherDisks; ++i) othersOnOtherDisks = !FileExists(piecePath(i));
    }
    for (int i = 2; i <= last; ++i) {
        std::string shown = shownBase + PieceExtension(i).substr(1), piece = piecePath(i);
        SplitHeader header{};
        if (othersOnOtherDisks)
            check.Rows.push_back(Headless(std::move(shown), std::move(piece), "File is on diskette", 0));
        else if (!FileExists(piece))
            check.Rows.push_back(Headless(std::move(shown), std::move(piece), "File not found", 1));
        else if (DxSplitHeader(piece, header).Failed())
            check.Rows.push_back(Headless(std::move(shown), std::move(piece), "Not a Vantrels file header", 1));
        else {
            SetCheckRow row = Headed(std::move(shown), std::move(piece), header);
            // Both comparisons run, so a row can reach two errors; the name is tested last, which
            // is why its message replaces the date's.
            if (!SameShownDate(row.Date, first.OriginalDate)) {
                ++row.Errors;
                row.Message = "Date mismatch";
            }
            if (row.OriginalName != refName) {
                ++row.Errors;
                row.Message = "File name mismatch";
            }
            check.Rows.push_back(std::move(row));
        }
        // Whichever branch ran has just pushed its row, so back() is this piece's. The first
        // piece's row has no errors to add.
        check.Errors += check.Rows.back().Errors;
    }
    return check;
}

}  // namespace stamina
