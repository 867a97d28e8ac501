// What the command-line tests look at in the program's output and around it.
#pragma once

#include "test_files.h"

#include <string>
#include <vector>

namespace clitest {

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Whether the JSON document parses and the Python expression over it, `d`, holds.
bool JsonHolds(const std::string& json, const std::string& expression, const testing_support::TempDir& dir);

// The CRC-32 of `bytes` (zlib's, independent of the program) written with the printf
// format `form`: "%X", "%08x".
std::string CrcHex(const std::string& bytes, const char* form);

// A name as the program writes it in its text output: control characters, backslashes
// and (for the names the tests use, none of them UTF-8 above 0x7F) high bytes escaped.
std::string Shown(const std::string& name);

// Whether a started process has not ended yet.
bool Running(int pid);

}  // namespace clitest
