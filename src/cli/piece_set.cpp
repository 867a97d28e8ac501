/*
 * Reads a set from one piece's header, joins its pieces in order and words the lines about them.
 * The header gives the piece count, and paths are built from the shared base plus a numbered
 * extension. Progress is counted in bytes over the whole run: the planned total and the steps of
 * the join follow the same sum, and small callbacks turn the engine's own measure into that count.
 * Those callbacks also carry a stop request back to the engine.
 */
#include "piece_set.h"
#include "text_out.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

// A piece's share of the original, from its size on disk; 0 when it is missing.
int64_t PieceData(const std::string& path) {
    struct stat st {};
    // A file shorter than a header counts as 0 too, so the share is never negative.
    if (::stat(path.c_str(), &st) != 0 || st.st_size < stamina::kPieceHeaderSize) return 0;
    return st.st_size - stamina::kPieceHeaderSize;
}

std::string PiecePath(const PieceSet& set, int piece) { return set.Base + stamina::PieceExtension(piece); }

}  // namespace

stamina::Failure ReadPieceSet(const std::string& piece, PieceSet& set) {
    if (stamina::Failure failed = stamina::DxSplitHeader(piece, set.Header); failed.Failed()) {
        // A refusal names the file it is about.
        if (failed.File.empty()) failed.File = piece;
        return failed;
    }
    // Only a dot in the name itself starts the extension.
    const size_t slash = piece.rfind('/');
    const size_t dot = piece.rfind('.');
    // "a.b/movie" keeps its whole path, since its last dot is before the slash; "a.b/movie.001"
    // becomes "a.b/movie".
    set.Base = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? piece : piece.substr(0, dot);
    set.Count = set.Header.PieceCount;
    const stamina::Result<int64_t> crc = stamina::SetCrc32(piece);
    // Value is stored even when the checksum could not be read; the returned reason tells whether
    // it counts.
    set.Crc = crc.Value;
    return crc.Why;
}

int64_t JoinWork(const PieceSet& set) {
    // Each piece's bytes are copied once; the last piece also reads the whole file back.
    int64_t total = 0;
    for (int piece = 1; piece <= set.Count; ++piece) total += PieceData(PiecePath(set, piece));
    // Pieces with 100, 100 and 50 bytes of data give 500: 250 copied and 250 read back.
    return 2 * total;
}

stamina::Failure JoinPieces(const PieceSet& set, const std::string& target, bool keepDate, ProgressLine& progress,
                            int64_t before) {
    int64_t original = 0;
    for (int piece = 1; piece <= set.Count; ++piece) original += PieceData(PiecePath(set, piece));
    for (int piece = 1; piece <= set.Count; ++piece) {
        const int64_t data = PieceData(PiecePath(set, piece));
        // With data of 100, 100 and 50 bytes the steps are 100, 100 and 300, which add up to what
        // JoinWork promised.
        const int64_t step = data + (piece == set.Count ? original : 0);
        const stamina::Failure failed =
            stamina::MergePiece(StepProgress(progress, before, step), keepDate, piece, target, set.Base);
        if (failed.Failed()) {
            // Pieces merged so far are given up as well, so a failure at any piece ends the whole
            // join.
            stamina::AbandonMerge(target);
            return failed;
        }
        before += step;
    }
    return {};
}

std::string PieceLine(const std::string& path) {
    struct stat st {};
    return LineText(path) + "  " + (::stat(path.c_str(), &st) == 0 ? std::to_string(st.st_size) : std::string("?")) +
           " bytes\n";
}

std::string PieceRange(const std::string& base, int first, int last, std::string (*extension)(int)) {
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole base is the name.
    const std::string name = base.substr(base.rfind('/') + 1);
    std::string text = name + extension(first);
    if (last > first) text += " - " + name + extension(last);
    return text;
}

void TellLeftovers(const std::string& base, int count, int most, std::string (*extension)(int)) {
    // Counting stops at the first gap: with count 3 and pieces 4, 5 and 7 on disk, only 4 and 5
    // are told of.
    int last = count;
    struct stat st {};
    while (last < most && ::lstat((base + extension(last + 1)).c_str(), &st) == 0) ++last;
    if (last > count)
        std::fprintf(stderr, "vantrel: %s: left from a longer set, not part of this one\n",
                     LineText(PieceRange(base, count + 1, last, extension)).c_str());
}

stamina::ProgressCallback StepProgress(ProgressLine& progress, int64_t before, int64_t stepBytes) {
    // The line is held by reference and must outlive the callback. At 50 percent of a 300-byte
    // step after 200 bytes it shows 350.
    return [&progress, before, stepBytes](int percent) { return progress.Update(before + stepBytes * percent / 100) ? 0 : 1; };
}

stamina::CrcProgress BytesProgress(ProgressLine& progress, int64_t before, int64_t span) {
    return [&progress, before, span](int64_t done, int64_t total) {
        // The engine's total may differ from span, so only the ratio is used; a total of 0 counts
        // as no progress, and the clamp keeps the line within its span.
        const double share = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0;
        return progress.Update(before + static_cast<int64_t>(share * static_cast<double>(span))) ? 0 : 1;
    };
}

}  // namespace cli
