/*
 * Formats checksums, paths and arbitrary text for output, escaping what could break a line or
 * steer the terminal.
 */
#include "text_out.h"

#include "json.h"

#include <cstdio>

namespace cli {

// 0xABCD gives "0000abcd" when plain, otherwise "ABCD" without padding.
std::string CrcText(uint32_t crc, bool plain) {
    char text[16];
    std::snprintf(text, sizeof text, plain ? "%08x" : "%X", crc);
    return text;
}

// Without a slash, npos + 1 wraps to 0 and the whole path is returned.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string LineText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : Utf8Length(text, i);
        // U+0080 to U+009F are control characters too (U+009B starts a command).
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        // Doubled so that a backslash in the text cannot be mistaken for an escape.
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || length == 0 || c1) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    return out;
}

}  // namespace cli
