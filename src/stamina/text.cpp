// Text utilities. Positions are 1-based and 0 means "not found", as the callers expect.
#include "stamina.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace stamina {
namespace {

// Byte-wise text helpers that share no state; apart from the sort, which works in place, those
// that change a text return a new string. The search functions turn a 1-based position into an
// index with StartIndex and an index back into a position with Position, which leaves 0 free for
// "not found". Sorting and wildcard matching ignore case through Lower, one byte at a time, so the
// process locale decides which bytes fold.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A start below 1 counts as 1, so 0 and negative starts search from the beginning.
size_t StartIndex(int start) { return start < 1 ? 0 : static_cast<size_t>(start - 1); }

int Position(size_t index) { return index == std::string::npos ? 0 : static_cast<int>(index + 1); }

}  // namespace

std::string TrimSpaces(const std::string& text) {
    // Fixed-size fields are padded with NULs as well as blanks.
    auto pad = [](char c) { return c == ' ' || c == '\0'; };
    auto first = std::find_if_not(text.begin(), text.end(), pad);
    // base() is one past the last kept byte. In a text of padding alone, first is the end and last
    // the beginning, hence the test below.
    auto last = std::find_if_not(text.rbegin(), text.rend(), pad).base();
    return first < last ? std::string(first, last) : std::string();
}

int FindText(int start, const std::string& text, const std::string& part) {
    // std::string::find would report an empty part as found at the start; here it counts as not
    // found.
    if (part.empty() || StartIndex(start) > text.size()) return 0;
    return Position(text.find(part, StartIndex(start)));
}

int FindChar(int start, const std::string& text, int code) {
    if (StartIndex(start) >= text.size()) return 0;
    return Position(text.find(static_cast<char>(code), StartIndex(start)));
}

int FindCharReverse(int start, const std::string& text, int code) {
    // The search runs back from the end of the text; start is only the lowest position accepted.
    // In "a/b/c" a "/" is found at 4 for start 4, but start 5 gives 0.
    size_t found = text.rfind(static_cast<char>(code));
    return found == std::string::npos || found < StartIndex(start) ? 0 : Position(found);
}

std::string CutLeft(const std::string& text, int count) {
    return count <= 0 ? std::string() : text.substr(0, static_cast<size_t>(count));
}

std::string DeleteChars(const std::string& text, int start, int count) {
    size_t from = StartIndex(start);
    if (from >= text.size() || count <= 0) return text;
    std::string out = text;
    out.erase(from, static_cast<size_t>(count));
    return out;
}

std::string RemoveText(const std::string& text, const std::string& part) {
    if (part.empty()) return text;
    std::string out;
    size_t pos = 0;
    // The search goes on behind each removed part, so a match formed by the joined remains stays:
    // "aabb" without "ab" is "ab".
    for (size_t found; (found = text.find(part, pos)) != std::string::npos; pos = found + part.size())
        out.append(text, pos, found - pos);
    out.append(text, pos);
    return out;
}

std::string StripTrailingBackslash(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

std::string ReplaceChar(const std::string& text, int code, int replacement) {
    std::string out = text;
    std::replace(out.begin(), out.end(), static_cast<char>(code), static_cast<char>(replacement));
    return out;
}

std::string AttributeText(uint32_t mode) {
    std::string out = "---------";
    const char letters[] = "rwx";
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i)) out[static_cast<size_t>(i)] = letters[i % 3];
    // Set-id and sticky bits take the execute places, as a listing shows them.
    auto special = [&](uint32_t bit, size_t at, char set, char unset) {
        // A capital marks a special bit without execute: 04755 gives "rwsr-xr-x", 04644
        // "rwSr--r--". The loop above must have set the "x" places first.
        if (mode & bit) out[at] = out[at] == 'x' ? set : unset;
    };
    special(04000, 2, 's', 'S');
    special(02000, 5, 's', 'S');
    special(01000, 8, 't', 'T');
    return out;
}

std::string FormatValue(uint32_t value, int style) {
    char text[16];
    switch (style) {
    case 3: std::snprintf(text, sizeof text, "%04X-%04X", value >> 16, value & 0xFFFFu); break;
    case 7: std::snprintf(text, sizeof text, "0x%08X", value); break;
    default: std::snprintf(text, sizeof text, "%u", value); break;
    }
    return text;
}

bool BitIsSet(int bit, uint32_t value) {
    // The range is checked first because shifting a 32-bit value by 32 or more is undefined.
    return bit >= 0 && bit < 32 && (value >> bit) & 1u;
}

void DxSortArray(std::vector<std::string>& items) {
    // Stable, so items that differ only in case keep their order.
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Lower(x) < Lower(y); });
    });
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
    // A trailing ".*" also takes names without a dot: "*.*" is every name.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        WildcardMatch(pattern.substr(0, pattern.size() - 2), name))
        return true;
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        // A "*" in the pattern is always a wildcard, even where the name holds a "*".
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first takes nothing; star and resume record where to retry. A later star
            // replaces them, as only the last one needs retrying.
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more byte. For "a*bc" and "abbc", "c" fails at
            // index 2, so matching resumes there with "b" and succeeds.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace stamina
