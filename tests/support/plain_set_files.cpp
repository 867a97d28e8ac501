/*
 * Makes numbered pieces with the system's split program and checksum lines with zlib, for tests
 * that need sets made elsewhere.
 */
#include "plain_set_files.h"

#include "test_files.h"

#include <cstdio>
#include <filesystem>
#include <zlib.h>

namespace testing_support {

int SplitPlain(const std::string& file, int64_t pieceSize, const std::string& base) {
    if (RunProgram({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", std::to_string(pieceSize), "--", file,
                    base + "."}) != 0)
        return -1;
    int count = 0;
    // Counts up to the first missing number; three digits end at 999. A file of 10 bytes in pieces
    // of 4 gives 4, 4 and 2 bytes, so 3.
    while (count < 999) {
        char number[16];
        std::snprintf(number, sizeof number, ".%03d", count + 1);
        if (!std::filesystem::exists(base + number)) break;
        ++count;
    }
    return count;
}

std::string SfvLine(const std::string& name, const std::string& path) {
    const std::string bytes = ReadFile(path);
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                              static_cast<uInt>(bytes.size()));
    char digits[16];
    // Leading zeros are kept: a CRC of 0xAB is written 000000AB.
    std::snprintf(digits, sizeof digits, "%08lX", crc);
    return name + " " + digits;
}

}  // namespace testing_support
