#include "plain_sets.h"

#include "command.h"

#include <cstdio>

namespace cli {

bool IsPlainSetPiece(const std::string& piece) {
    if (!stamina::IsPlainPiece(piece)) return false;
    // A lone file named like a piece, or a set of ours whose first header is damaged,
    // is no plain set; the commands say so as they always did.
    stamina::PlainSet set;
    return stamina::FindPlainSet(piece, set) == 0 || stamina::LastErrorCode() != stamina::kNotAPieceSet;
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
