/*
 * Works on names and CRC texts as strings alone, without touching the disk or keeping state. A
 * header's name goes through StoredName, then TargetNameOf cuts it to its last component and lets
 * IsPlainFileName accept or refuse it. IsSetOwnName tests a name against a set's base, and
 * CompareResultText words what CrcTextsMatch finds.
 */
#include "set_names.h"

#include <cstring>
#include <strings.h>

namespace stamina {

std::string SplitBaseName(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool IsSetOwnName(std::string_view name, std::string_view base) {
    // The length test keeps name[base.size()] in range and the tail non-empty; the base must match
    // in exact case.
    if (name.size() <= base.size() + 1 || name.substr(0, base.size()) != base || name[base.size()] != '.') return false;
    const std::string_view tail = name.substr(base.size() + 1);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (tail.size() >= 3 && digits(tail)) return true;
    // "r01" passes, "r1" is too short.
    if (tail.size() >= 3 && (tail[0] == 'r' || tail[0] == 'R') && digits(tail.substr(1))) return true;
    // A view need not end in NUL, so the equal length bounds the comparison.
    for (const char* side : {"crc", "sfv", "md5", "sha1", "sha256"})
        if (tail.size() == std::strlen(side) && ::strncasecmp(tail.data(), side, tail.size()) == 0) return true;
    return false;
}

std::string StoredName(const SplitHeader& header) {
    // A file name ends at its first NUL: nothing after one can be part of it.
    return TrimSpaces(std::string(header.OriginalName, ::strnlen(header.OriginalName, sizeof header.OriginalName)));
}

std::string TargetNameOf(const SplitHeader& header) {
    const std::string name = StoredName(header);
    // Without a "/", npos + 1 wraps to 0 and keeps the whole name; "a/b/" leaves an empty one,
    // refused below.
    const std::string last = name.substr(name.rfind('/') + 1);
    return IsPlainFileName(last) ? last : std::string();
}

bool CrcTextsMatch(const std::string& rebuilt, const std::string& original) {
    return !rebuilt.empty() && rebuilt.size() == original.size() && ::strcasecmp(rebuilt.c_str(), original.c_str()) == 0;
}

std::string CompareResultText(const std::string& rebuilt, const std::string& original) {
    if (CrcTextsMatch(rebuilt, original)) return "CRC32 values are equal: " + rebuilt;
    return "CRC32 values are not equal: " + rebuilt + "  " + original;
}

}  // namespace stamina
