// Pieces whose header is changed on purpose and signed again, as a forger would:
// the header CRC-32 holds, so only the checks behind it can refuse the piece.
#pragma once

#include "stamina.h"
#include "test_files.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace testing_support {

// Header offsets of the fields the tests forge.
inline constexpr size_t kHeaderNameAt = 22, kHeaderNameSize = 234, kHeaderWholeCrcAt = 292, kHeaderCrcAt = 508;

// Writes `bytes` at `at` into the piece's header and puts a matching header CRC-32.
inline void ForgeHeader(const std::string& piece, size_t at, const std::string& bytes) {
    std::string content = ReadFile(piece);
    content.replace(at, bytes.size(), bytes);
    const std::string signedPart = piece + ".signed";
    WriteFile(signedPart, content.substr(0, kHeaderCrcAt));
    const auto crc = static_cast<uint32_t>(stamina::DxFileCRC32(signedPart).Value);
    for (int i = 0; i < 4; ++i) content[kHeaderCrcAt + static_cast<size_t>(i)] = static_cast<char>(crc >> (8 * i));
    WriteFile(piece, content);
    std::remove(signedPart.c_str());
}

// The name field of the header, padded with NULs.
inline void ForgeHeaderName(const std::string& piece, const std::string& name) {
    std::string field(kHeaderNameSize, '\0');
    field.replace(0, name.size(), name);
    ForgeHeader(piece, kHeaderNameAt, field);
}

}  // namespace testing_support
