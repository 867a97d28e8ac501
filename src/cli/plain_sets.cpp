#include "plain_sets.h"

#include "command.h"

#include <algorithm>
#include <cstdio>

namespace cli {

bool IsPlainSetPiece(const std::string& piece) {
    if (!stamina::IsPlainPiece(piece)) return false;
    stamina::PlainSet set;
    // A lone file named like a piece is no set; the commands say so as they always did.
    if (stamina::FindPlainSet(piece, set) != 0) return stamina::LastErrorCode() != stamina::kNotAPieceSet;
    // Nor is a set of ours whose first header is damaged: the other pieces have theirs.
    return std::all_of(set.Pieces.begin(), set.Pieces.end(), [](const std::string& path) { return stamina::IsPlainPiece(path); });
}

int OpenPlainSet(const std::string& piece, stamina::PlainSet& set, std::vector<stamina::SideFile>* sides) {
    if (stamina::FindPlainSet(piece, set) != 0) return Fail(EngineReason());
    if (sides && stamina::FindSideFiles(set, *sides) != 0) return Fail(EngineReason());
    return kDone;
}

void TellVerdict(const std::vector<stamina::SideFile>& sides, const stamina::PlainCheck& check) {
    const std::string verdict = stamina::SideFileVerdict(sides, check);
    std::fprintf(stderr, "vantrel: %s%s\n", check.Checked() ? "" : "warning: ", verdict.c_str());
}

std::string MismatchText(const std::vector<stamina::SideFile>& sides, const stamina::PlainCheck& check) {
    return check.Checked() && !check.AllMatch() ? stamina::SideFileVerdict(sides, check) : std::string();
}

int FailPlain(const std::vector<stamina::SideFile>& sides, const stamina::PlainCheck& check) {
    const std::string mismatch = MismatchText(sides, check);
    return Fail(stamina::LastErrorCode() == stamina::kChecksumMismatch && !mismatch.empty() ? mismatch : EngineReason());
}

}  // namespace cli
