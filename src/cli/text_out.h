// Values as the commands' text output writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// A CRC-32 in the program's form ("1E10A0B3", no leading zeros) or, plain, as the
// checksum tools and the JSON output write it ("1e10a0b3").
std::string CrcText(uint32_t crc, bool plain = false);

// `text` for one field of a line: control characters, backslashes and bytes that are
// not UTF-8 are written as "\xNN" and "\\", so a name from a crafted header can
// neither break the line nor send the terminal commands.
std::string LineText(std::string_view text);

// "film.001" of "dir/film.001": a path's name, folder left out.
std::string NameOf(const std::string& path);

}  // namespace cli
