/*
 * Builds JSON text by appending to strings, with no tree in between. Keys and text values pass
 * through one escaper, which leans on the UTF-8 check to decide what is copied and what is
 * replaced. Objects and arrays collect finished members in body_, and the braces or brackets are
 * added when the text is asked for.
 */
#include "json.h"

#include <cstdio>

namespace cli {

size_t Utf8Length(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // 0x80 to 0xC1 and 0xF5 upwards start no valid sequence, so they give 0; 0xC0 and 0xC1 could
    // only begin overlong forms.
    size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    // Checked before any following byte is read, so a sequence cut off at the end of the text is
    // not read past.
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points past U+10FFFF.
    if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
    // ED A0 80 would be U+D800, the first surrogate; ED 9F BF is U+D7FF and passes.
    if (lead == 0xED && byte(i + 1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
    if (lead == 0xF4 && byte(i + 1) >= 0x90) return 0;
    return length;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c >= 0x80) {
            const size_t length = Utf8Length(text, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                // Only one byte is skipped, so text after a broken sequence survives: E2 82 41
                // becomes two U+FFFD and then "A".
                ++i;
                continue;
            }
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

void JsonObject::Key(std::string_view key) {
    // A body that is not empty already holds a member, so the comma goes before each later key and
    // never trails.
    if (!body_.empty()) body_ += ", ";
    body_ += JsonString(key) + ": ";
}

JsonObject& JsonObject::Field(std::string_view key, std::string_view text) {
    Key(key);
    body_ += JsonString(text);
    return *this;
}

JsonObject& JsonObject::Field(std::string_view key, int64_t number) {
    Key(key);
    body_ += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::Field(std::string_view key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    Key(key);
    body_ += json;
    return *this;
}

JsonArray& JsonArray::Add(std::string_view json) {
    if (!body_.empty()) body_ += ", ";
    body_ += json;
    return *this;
}

}  // namespace cli
