// What split, join and compare share of a set of pieces on the command line.
#pragma once

#include "progress_line.h"
#include "stamina.h"

#include <cstdint>
#include <string>

namespace cli {

// The set a piece belongs to, read from its header.
struct PieceSet {
    std::string Base;        // the piece's path up to its extension
    int Count = 0;
    stamina::SplitHeader Header{};
    int64_t Crc = 0;         // of the whole original
};
// Why `piece` is no valid piece, if it is not.
stamina::Failure ReadPieceSet(const std::string& piece, PieceSet& set);

// The bytes the join of a set counts on its progress line.
int64_t JoinWork(const PieceSet& set);
// Pieces 1 to Count joined into `target` one after the other, progress counted on
// from `before`. On failure the join is abandoned and the target stays as it was.
stamina::Failure JoinPieces(const PieceSet& set, const std::string& target, bool keepDate, ProgressLine& progress,
                            int64_t before);

// "dir/movie.001  1048576 bytes": a line for a file a command wrote.
std::string PieceLine(const std::string& path);

// "movie.001 - movie.004" for pieces first to last of base (folder left out);
// "movie.r01 - movie.r02" with the recovery pieces' extension.
std::string PieceRange(const std::string& base, int first, int last,
                       std::string (*extension)(int) = stamina::PieceExtension);
// Tells on standard error of pieces of a longer set numbered on past `count` (up to
// `most`), which a join of this set would otherwise meet.
void TellLeftovers(const std::string& base, int count, int most,
                   std::string (*extension)(int) = stamina::PieceExtension);

// The engine's percent of one step as bytes of the whole run: nonzero (stop) once a
// signal came.
stamina::ProgressCallback StepProgress(ProgressLine& progress, int64_t before, int64_t stepBytes);

// A CrcProgress that moves `progress` over `span` bytes from `before`, as far as the
// engine's work has come; nonzero (stop) once a signal came.
stamina::CrcProgress BytesProgress(ProgressLine& progress, int64_t before, int64_t span);

}  // namespace cli
