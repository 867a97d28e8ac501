// Finds a text in a file of any size, reading it in blocks.
#include "internal.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <variant>
#include <vector>

namespace stamina {
namespace {

using namespace detail;

constexpr size_t kSearchBuffer = 1024 * 1024;

// Folding by hand: the C library's tolower follows the process locale, which may
// take single bytes of a UTF-8 sequence for letters.
unsigned char AsciiFold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
bool IsAsciiLetter(unsigned char c) { return AsciiFold(c) >= 'a' && AsciiFold(c) <= 'z'; }

// Horspool over ASCII-folded bytes: the skip table treats both cases alike.
class AsciiSearcher {
public:
    explicit AsciiSearcher(const std::string& text) {
        for (char c : text) needle_.push_back(AsciiFold(static_cast<unsigned char>(c)));
        skip_.fill(needle_.size());
        for (size_t i = 0; i + 1 < needle_.size(); ++i) {
            skip_[needle_[i]] = needle_.size() - 1 - i;
            if (IsAsciiLetter(needle_[i])) skip_[needle_[i] - 32u] = needle_.size() - 1 - i;
        }
    }
    // The longest run of bytes a match takes.
    size_t Reach() const { return needle_.size(); }
    // Index of the first match in [data, data + size), or npos.
    size_t Find(const unsigned char* data, size_t size, bool /*atEnd*/) const {
        const size_t m = needle_.size();
        const unsigned char last = needle_[m - 1];
        for (size_t pos = 0; pos + m <= size;) {
            unsigned char c = data[pos + m - 1];
            if (AsciiFold(c) == last) {
                size_t k = 0;
                while (k + 1 < m && AsciiFold(data[pos + k]) == needle_[k]) ++k;
                if (k + 1 >= m) return pos;
            }
            pos += skip_[c];
        }
        return std::string::npos;
    }

private:
    std::vector<unsigned char> needle_;
    std::array<size_t, 256> skip_{};
};

// A byte that starts no UTF-8 character stands for itself above the code points,
// so it matches only the same byte.
constexpr char32_t kLoneByte = 0x110000;

// The character at data[0..size) and its length; length 0 when the data ends inside
// it, unless the data ends there for good (then the cut lead byte stands alone).
size_t Decode(const unsigned char* data, size_t size, bool atEnd, char32_t& c) {
    const unsigned char b = data[0];
    size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 1) return c = b, 1;
    if (length == 0) return c = kLoneByte + b, 1;
    char32_t value = b & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i >= size) return atEnd ? (c = kLoneByte + b, 1) : 0;
        if ((data[i] & 0xC0) != 0x80) return c = kLoneByte + b, 1;
        value = value << 6 | (data[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are no characters.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return c = kLoneByte + b, 1;
    c = value;
    return length;
}

// Simple case folding (the lower case of the upper case: "Σ", "σ" and "ς" meet, and
// so do "ẞ" and "ß"), from the C library's Unicode tables whatever the user's locale.
locale_t UnicodeTables() {
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return unicode;
}

char32_t Upper(char32_t c) {
    return UnicodeTables() ? static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), UnicodeTables())) : c;
}

char32_t FoldSlow(char32_t c) {
    return UnicodeTables() ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(Upper(c)), UnicodeTables())) : c;
}

// The basic plane once per process; a search folds every character of a file.
const std::vector<char32_t>& BasicPlane() {
    static const std::vector<char32_t> plane = [] {
        std::vector<char32_t> table(0x10000);
        for (char32_t i = 0; i < table.size(); ++i) table[i] = FoldSlow(i);
        return table;
    }();
    return plane;
}

char32_t FoldCase(char32_t c) {
    if (c < 0x80) return AsciiFold(static_cast<unsigned char>(c));
    if (c >= kLoneByte) return c;
    return c < 0x10000 ? BasicPlane()[c] : FoldSlow(c);
}

// The characters that fold to `folded`, itself among them.
std::vector<char32_t> CaseVariants(char32_t folded) {
    // (folded, character) for each character of the basic plane that folding changes.
    static const std::vector<std::pair<char32_t, char32_t>> changed = [] {
        std::vector<std::pair<char32_t, char32_t>> pairs;
        const std::vector<char32_t>& plane = BasicPlane();
        for (char32_t c = 0; c < plane.size(); ++c)
            if (plane[c] != c) pairs.emplace_back(plane[c], c);
        return pairs;
    }();
    std::vector<char32_t> variants{folded};
    if (folded >= kLoneByte) return variants;
    for (const auto& [to, from] : changed)
        if (to == folded) variants.push_back(from);
    if (folded >= 0x10000 && FoldCase(Upper(folded)) == folded) variants.push_back(Upper(folded));
    return variants;
}

// The first byte of a character in UTF-8 (a lone byte is itself).
unsigned char LeadByte(char32_t c) {
    if (c >= kLoneByte) return static_cast<unsigned char>(c - kLoneByte);
    return static_cast<unsigned char>(c < 0x80 ? c : c < 0x800 ? 0xC0 | c >> 6 : c < 0x10000 ? 0xE0 | c >> 12 : 0xF0 | c >> 18);
}

// Compares folded characters, for a text with letters beyond ASCII. A match may take
// more or fewer bytes than the text ("K" is one byte, the Kelvin sign three).
class UnicodeSearcher {
public:
    explicit UnicodeSearcher(const std::string& text) {
        const auto* data = reinterpret_cast<const unsigned char*>(text.data());
        for (size_t i = 0; i < text.size();) {
            char32_t c = 0;
            i += Decode(data + i, text.size() - i, true, c);
            needle_.push_back(FoldCase(c));
        }
        // Most bytes of a file cannot start a match: only those are decoded.
        for (char32_t c : CaseVariants(needle_[0])) starts_[LeadByte(c)] = true;
        // A character beyond ASCII whose every case starts with the same byte is rare
        // in most files: the search jumps from one such byte to the next.
        for (size_t k = 0; k < needle_.size() && anchorByte_ < 0; ++k) {
            const std::vector<char32_t> variants = CaseVariants(needle_[k]);
            const unsigned char lead = LeadByte(variants[0]);
            if (lead >= 0x80 && std::all_of(variants.begin(), variants.end(), [&](char32_t c) { return LeadByte(c) == lead; })) {
                anchorByte_ = lead;
                anchorReach_ = 4 * k;
            }
        }
    }
    size_t Reach() const { return 4 * needle_.size(); }
    // Index of the first match in [data, data + size), or npos. Short of the end of
    // the file the search stops where the data ends inside a possible match: the next
    // block starts with those bytes.
    size_t Find(const unsigned char* data, size_t size, bool atEnd) const {
        if (anchorByte_ < 0) return Scan(data, size, atEnd, 0, size, std::string::npos);
        // A match starts at most anchorReach_ bytes before the anchor's first byte.
        for (size_t pos = 0; pos < size;) {
            const void* hit = std::memchr(data + pos, anchorByte_, size - pos);
            if (!hit) return std::string::npos;
            const size_t anchor = static_cast<size_t>(static_cast<const unsigned char*>(hit) - data);
            const size_t from = std::max(pos, anchor > anchorReach_ ? anchor - anchorReach_ : 0);
            const size_t found = Scan(data, size, atEnd, from, anchor + 1, kNoneHere);
            if (found != kNoneHere) return found;
            pos = anchor + 1;
        }
        return std::string::npos;
    }

private:
    enum class Verdict { No, Yes, CutShort };
    static constexpr size_t kNoneHere = std::string::npos - 1;

    // The first match starting in [from, to); `none` when there is none, npos when the
    // data ends inside a possible one.
    size_t Scan(const unsigned char* data, size_t size, bool atEnd, size_t from, size_t to, size_t none) const {
        const char32_t first = needle_[0];
        for (size_t pos = from; pos < to;) {
            if (!starts_[data[pos]]) {
                ++pos;
                continue;
            }
            char32_t c = 0;
            const size_t length = Decode(data + pos, size - pos, atEnd, c);
            if (length == 0) return std::string::npos;
            if (FoldCase(c) == first) {
                const Verdict verdict = MatchesAt(data, size, atEnd, pos + length);
                if (verdict == Verdict::Yes) return pos;
                if (verdict == Verdict::CutShort) return std::string::npos;
            }
            // A lone byte in the text may sit inside a character of the file.
            pos += first >= kLoneByte ? 1 : length;
        }
        return none;
    }

    // Whether the rest of the text follows at `pos`.
    Verdict MatchesAt(const unsigned char* data, size_t size, bool atEnd, size_t pos) const {
        for (size_t k = 1; k < needle_.size(); ++k) {
            if (pos >= size) return atEnd ? Verdict::No : Verdict::CutShort;
            char32_t c = 0;
            const size_t length = Decode(data + pos, size - pos, atEnd, c);
            if (length == 0) return Verdict::CutShort;
            if (FoldCase(c) != needle_[k]) return Verdict::No;
            pos += length;
        }
        return Verdict::Yes;
    }

    std::vector<char32_t> needle_;
    std::array<bool, 256> starts_{};   // the first bytes of the characters that fold to the first
    int anchorByte_ = -1;              // the first byte of every case of a rare character, if any
    size_t anchorReach_ = 0;           // how far before it a match may start
};

// The exact bytes.
class ExactSearcher {
public:
    explicit ExactSearcher(const std::string& text) : text_(text) {}
    size_t Reach() const { return text_.size(); }
    size_t Find(const unsigned char* data, size_t size, bool /*atEnd*/) const {
        const void* hit = ::memmem(data, size, text_.data(), text_.size());
        return hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - data) : std::string::npos;
    }

private:
    const std::string& text_;
};

using Searcher = std::variant<ExactSearcher, AsciiSearcher, UnicodeSearcher>;

// ASCII text keeps the byte searches; only text with other bytes pays for decoding.
Searcher MakeSearcher(const std::string& text, bool ignoreCase) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ignoreCase && !ascii) return UnicodeSearcher(text);
    if (ignoreCase && std::any_of(text.begin(), text.end(), [](char c) { return IsAsciiLetter(static_cast<unsigned char>(c)); }))
        return AsciiSearcher(text);
    return ExactSearcher(text);
}

}  // namespace

namespace {

int64_t FindTextInFileSteps(const std::string& path, const std::string& text, int64_t start, bool ignoreCase) {
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    if (!fd) return -1;
    if (text.empty()) return 0;
    const int64_t from = std::max<int64_t>(start, 1) - 1;
    if (from >= st.st_size) return 0;
    if (::lseek(fd.Get(), from, SEEK_SET) < 0) return FailErrno(errno);
    ::posix_fadvise(fd.Get(), from, 0, POSIX_FADV_SEQUENTIAL);

    const Searcher searcher = MakeSearcher(text, ignoreCase);
    const size_t reach = std::visit([](const auto& s) { return s.Reach(); }, searcher);
    // The last reach-1 bytes of each block stay in front of the next, so a match that
    // straddles two blocks is found.
    std::vector<unsigned char> buffer(kSearchBuffer + reach);
    size_t kept = 0;
    int64_t base = from;   // file offset of buffer[0]
    for (;;) {
        ssize_t n = ::read(fd.Get(), buffer.data() + kept, kSearchBuffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FailErrno(errno);
        // At the end the kept bytes are looked at once more: a match there may have
        // waited for bytes that never came.
        const bool atEnd = n == 0;
        size_t size = kept + static_cast<size_t>(n);
        const size_t found = std::visit([&](const auto& s) { return s.Find(buffer.data(), size, atEnd); }, searcher);
        if (found != std::string::npos) return base + static_cast<int64_t>(found) + 1;
        if (atEnd) return 0;
        size_t keep = std::min(reach - 1, size);
        std::memmove(buffer.data(), buffer.data() + size - keep, keep);
        base += static_cast<int64_t>(size - keep);
        kept = keep;
    }
}

}  // namespace

Result<int64_t> FindTextInFile(const std::string& path, const std::string& text, int64_t start, bool ignoreCase) {
    return detail::Valued([&] { return FindTextInFileSteps(path, text, start, ignoreCase); });
}

}  // namespace stamina
