// What verify, join and repair share of a set with recovery pieces on the command line.
#pragma once

#include "command.h"
#include "progress_line.h"
#include "recovery.h"

#include <string>
#include <vector>

namespace cli {

// The path up to its extension: "dir/movie" of "dir/movie.001" and "dir/movie.r01".
std::string SetBaseOf(const std::string& piece);

// Whether `piece` is named as a recovery piece (".r01" ... ".r99").
bool IsRecoveryPieceName(const std::string& piece);

// Whether a command given `piece` takes the set as one with recovery pieces: the
// piece is named ".001" or ".rNN" and a recovery piece lies beside the set.
bool UsesRecoveryPieces(const std::string& piece);

// CheckRecoverySet of the set of `piece` with a progress line while data is read.
// kDone with the plan, or the failure reported as Fail does.
int CheckRecovery(const std::string& piece, bool readData, const Common& common, stamina::RepairPlan& plan);

// "movie.002, movie.r01": the names of data pieces `data` and recovery pieces
// `recovery` of the plan, folder left out.
std::string PieceNames(const stamina::RepairPlan& plan, const std::vector<int>& data,
                       const std::vector<int>& recovery = {});

// A piece's finding in the words of verify's lines; empty for a usable piece.
std::string Finding(int code);

// Refuses a set the recovery pieces cannot rebuild, naming its damaged pieces.
int RefuseNotRepairable(const stamina::RepairPlan& plan);

}  // namespace cli
