/*
 * Works out from one piece's path which set it belongs to, has the engine check that set, and puts
 * the outcome into words. The path loses its extension to give the set's base, and numbered
 * extensions added to that base give the paths of the other pieces. CheckRecovery fills a
 * RepairPlan owned by the caller, and the functions that name pieces or refuse a repair read that
 * plan, so the check has to come first. No state is kept between calls.
 */
#include "recovery_set.h"

#include "piece_set.h"
#include "text_out.h"

#include <sys/stat.h>

namespace cli {
namespace {

// The dot is part of the result: "dir/movie.001" gives ".001", while "dir.d/movie" gives an empty
// string.
std::string Extension(const std::string& piece) {
    const size_t slash = piece.rfind('/');
    const size_t dot = piece.rfind('.');
    // Only a dot in the name itself starts the extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return piece.substr(dot);
}

// A missing path or one that is no regular file counts as 0, so SetBytes can try each number
// without knowing which pieces exist.
int64_t SizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

// The bytes a data check of the set reads: every data and recovery piece there.
int64_t SetBytes(const std::string& base) {
    int64_t total = 0;
    // Runs through all the numbers rather than stopping at the first gap, since a set to be
    // repaired may lack pieces in the middle.
    for (int number = 1; number <= stamina::kMaxRecoveredSetPieces; ++number)
        total += SizeOf(base + stamina::PieceExtension(number));
    for (int number = 1; number <= stamina::kMaxRecoveryPieces; ++number)
        total += SizeOf(base + stamina::RecoveryExtension(number));
    return total;
}

}  // namespace

std::string SetBaseOf(const std::string& piece) { return piece.substr(0, piece.size() - Extension(piece).size()); }

bool IsRecoveryPieceName(const std::string& piece) {
    const std::string extension = Extension(piece);
    // The extension must equal a generated one exactly, so ".r1" does not pass for ".r01".
    for (int number = 1; number <= stamina::kMaxRecoveryPieces; ++number)
        if (extension == stamina::RecoveryExtension(number)) return true;
    return false;
}

bool UsesRecoveryPieces(const std::string& piece) {
    // "movie.002" gives false even with recovery pieces beside it. The name is tested first, so
    // other names cost no look at the disk.
    return (Extension(piece) == stamina::PieceExtension(1) || IsRecoveryPieceName(piece)) &&
           stamina::HasRecoveryPieces(SetBaseOf(piece));
}

int CheckRecovery(const std::string& piece, bool readData, const Common& common, stamina::RepairPlan& plan) {
    const std::string base = SetBaseOf(piece);
    // Without reading data there is nothing to measure: the sizes are not gathered, and the
    // progress line below stays hidden.
    const int64_t total = readData ? SetBytes(base) : 0;
    ProgressLine progress("check", total, common.Quiet || !readData);
    // A failure that names no file is reported under the piece the user gave.
    if (stamina::Failure failed = stamina::CheckRecoverySet(BytesProgress(progress, 0, total), base, readData, plan);
        failed.Failed())
        return failed.File.empty() ? Fail(piece + ": " + stamina::ErrorText(failed.Code)) : Fail(failed);
    if (readData) progress.Finish();
    return kDone;
}

std::string PieceNames(const stamina::RepairPlan& plan, const std::vector<int>& data, const std::vector<int>& recovery) {
    std::string names;
    auto add = [&names](const std::string& path) { names += (names.empty() ? "" : ", ") + NameOf(path); };
    for (const int number : data) add(plan.Base + stamina::PieceExtension(number));
    for (const int number : recovery) add(plan.Base + stamina::RecoveryExtension(number));
    return names;
}

std::string Finding(int code) {
    switch (code) {
    case stamina::kOk: return {};
    case stamina::kFileNotFound: return "File not found";
    case stamina::kNotAPiece: return "Not a Vantrels file header";
    case stamina::kNotARecoveryPiece: return "Not a recovery piece header";
    case stamina::kPieceDamaged: return "Data damaged";
    case stamina::kPieceTruncated: return "Piece truncated";
    case stamina::kPieceFromAnotherSet: return "Piece of another set";
    case stamina::kPieceOutOfOrder: return "Wrong piece number";
    default: return stamina::ErrorText(code);
    }
}

// Names damaged data and recovery pieces alike but counts only the data pieces as those to
// rebuild. With movie.002 and movie.003 missing and one recovery piece left, it says "1 usable
// recovery piece cannot rebuild 2 pieces".
int RefuseNotRepairable(const stamina::RepairPlan& plan) {
    const size_t damaged = plan.Damaged().size();
    return Fail(PieceNames(plan, plan.Damaged(), plan.DamagedRecovery()) + ": missing or damaged; " +
                std::to_string(plan.UsableRecovery()) +
                (plan.UsableRecovery() == 1 ? " usable recovery piece cannot rebuild " : " usable recovery pieces cannot rebuild ") +
                std::to_string(damaged) + (damaged == 1 ? " piece" : " pieces") + "; nothing was written");
}

}  // namespace cli
