// What join, verify and compare share of a plain set on the command line: pieces
// without our header, often with a checksum file beside them.
#pragma once

#include "plain_set.h"

#include <string>
#include <vector>

namespace cli {

// Whether a command given `piece` takes its set as a plain one: a file named like a
// piece that does not start with our header, with siblings, none of which has one
// (FindPlainSet refuses a set with one).
bool IsPlainSetPiece(const std::string& piece);

// The plain set of `piece` and, when `sides` is given, the checksum files beside it:
// kDone, or the failure reported as Fail does, naming the missing piece, the piece of
// the wrong size or the checksum file that cannot be read.
int OpenPlainSet(const std::string& piece, stamina::PlainSet& set, std::vector<stamina::SideFile>* sides);

// The checksum files' verdict of a check that passed, on standard error:
// "verified: film.sha256", or the warning that not every byte was checked.
void TellVerdict(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                 const stamina::PlainCheck& check);

// The first line that does not match, as the verdict words it ("film.003 does not
// match film.sfv"); empty when every line matched.
std::string MismatchText(const stamina::PlainSet& set, const std::vector<stamina::SideFile>& sides,
                         const stamina::PlainCheck& check);

// A failed read or join of the set reported as Fail does: a line that does not match
// in the verdict's words, naming the piece and the checksum file; else the engine's
// reason.
int FailPlain(const stamina::Failure& failure, const stamina::PlainSet& set,
              const std::vector<stamina::SideFile>& sides, const stamina::PlainCheck& check);

}  // namespace cli
