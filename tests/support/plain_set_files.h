// Piece sets made as other tools make them, for the tests of plain sets: the
// system's split and sum programs on real files.
#pragma once

#include "test_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Splits `file` with `split -d -a 3 --numeric-suffixes=1` into pieces of `pieceSize`
// bytes named `base` + ".001", ".002", ...; the number of pieces, -1 when split failed.
int SplitPlain(const std::string& file, int64_t pieceSize, const std::string& base);
// A ".sfv" line as such files carry them: the name, a blank, the file's CRC-32 in
// eight upper-case hexadecimal digits.
std::string SfvLine(const std::string& name, const std::string& path);

}  // namespace testing_support
