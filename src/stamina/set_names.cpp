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

std::string StoredName(const SplitHeader& header) {
    // A file name ends at its first NUL: nothing after one can be part of it.
    return TrimSpaces(std::string(header.OriginalName, ::strnlen(header.OriginalName, sizeof header.OriginalName)));
}

std::string TargetNameOf(const SplitHeader& header) {
    const std::string name = StoredName(header);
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
