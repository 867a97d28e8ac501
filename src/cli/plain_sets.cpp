/*
 * Decides whether a piece belongs to a plain set, opens that set with its checksum files, and
 * words the outcome of a check. Opening comes first, since the verdict texts need the set, the
 * checksum files and the finished check together.
 */
#include "plain_sets.h"

#include "command.h"
#include "text_out.h"

#include <cstdio>

namespace cli {

bool IsPlainSetPiece(const std::string& piece) {
    if (!stamina::IsPlainPiece(piece)) return false;
    // A lone file named like a piece, or a set of ours whose first header is damaged,
    // is no plain set; the commands say so as they always did.
    stamina::PlainSet set;
    // Other failures, such as a gap in the numbers, still count as a plain set here; OpenPlainSet
    // meets them again and reports them.
    return stamina::FindPlainSet(piece, set) != stamina::kNotAPieceSet;
}

int OpenPlainSet(const std::string& piece, stamina::PlainSet& set, std::vector<stamina::SideFile>* sides) {
    if (stamina::Failure failed = stamina::FindPlainSet(piece, set); failed.Failed()) return Fail(failed);
    // A null `sides` skips the search, so an unreadable checksum file cannot fail a caller that
    // does not ask for them.
    if (!sides) return kDone;
    if (stamina::Failure failed = stamina::FindSideFiles(set, *sides); failed.Failed()) return Fail(failed);
    return kDone;
}

void TellVerdict(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                 const stamina::PlainCheck& check) {
    const std::string verdict = stamina::SideFileVerdict(set, sides, check);
    std::fprintf(stderr, "vantrel: %s%s\n", check.Verified() ? "" : "warning: ", LineText(verdict).c_str());
}

std::string MismatchText(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                         const stamina::PlainCheck& check) {
    // Empty also when nothing was checked, so a missing checksum file is not taken for a mismatch.
    return check.Checked() && !check.AllMatch() ? stamina::SideFileVerdict(set, sides, check) : std::string();
}

int FailPlain(const stamina::Failure& failure, const stamina::PlainSet& set,
              const std::vector<stamina::SideFile>& sides, const stamina::PlainCheck& check) {
    const std::string mismatch = MismatchText(set, sides, check);
    // The verdict's words are used only for a checksum failure; a read error keeps its own reason
    // even if some line had already failed to match.
    return Fail(failure == stamina::kChecksumMismatch && !mismatch.empty() ? mismatch : stamina::FailureText(failure));
}

}  // namespace cli
