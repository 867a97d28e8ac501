// The names a split set goes by and the texts of checking one, shared by the window
// and the command line.
#pragma once

#include "stamina.h"

#include <string>
#include <string_view>

namespace stamina {

// The name up to its last "."; a name without one is its own base.
std::string SplitBaseName(const std::string& name);

// A name that stays inside the folder it is put in: not empty, ".", "..", and without
// a "/" or a NUL.
bool IsPlainFileName(std::string_view name);

// Whether `name` is of the form of a file of the set whose base name is `base`: a
// piece (base.001, base.000, base.1000, ... present or not), a recovery piece
// (base.r01) or a checksum file (base.crc, .sfv, .md5, .sha1, .sha256, in any case).
// A rebuilt file under such a name would break the set.
bool IsSetOwnName(std::string_view name, std::string_view base);

// The original name as stored: up to its first NUL, blanks trimmed.
std::string StoredName(const SplitHeader& header);

// The name to rebuild the file under: the last component of the original name (the
// header is outside input); empty when that is no plain file name.
std::string TargetNameOf(const SplitHeader& header);

// "CRC32 values are equal: 1E10A0B3", or "... not equal: <rebuilt>  <original>" (an
// empty CRC text, of a file that could not be read, matches nothing).
bool CrcTextsMatch(const std::string& rebuilt, const std::string& original);
std::string CompareResultText(const std::string& rebuilt, const std::string& original);

}  // namespace stamina
