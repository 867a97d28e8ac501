#include "piece_sizes.h"

#include "stamina.h"

#include <array>
#include <cctype>
#include <limits>

namespace stamina {
namespace {

constexpr std::array kPresets{
    PieceSizePreset{"floppy720", 728822},
    PieceSizePreset{"floppy", 1457664},
    PieceSizePreset{"floppy288", 2915288},
    PieceSizePreset{"100MB", 100000000, "100 MB"},
    PieceSizePreset{"cd", 700000000, "700 MB (CD)"},
    PieceSizePreset{"fat32", 4294967295, "4 GiB - 1 byte (FAT32 limit)"},
    PieceSizePreset{"dvd", 4700000000, "4.7 GB (DVD)"},
    PieceSizePreset{"dvd-dl", 8500000000, "8.5 GB (DVD DL)"},
    PieceSizePreset{"bd", 25000000000, "25 GB (BD)"},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

__extension__ using Wide = __int128;   // unit times fraction digits overflows 64 bits

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes a unit stands for; 0 for no known unit, 1 for none.
int64_t UnitBytes(std::string_view unit) {
    if (unit.empty()) return 1;
    constexpr std::string_view kLetters = "KMGT";
    const auto letter = static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0])));
    const size_t power = kLetters.find(letter);
    if (power == std::string_view::npos) return 0;
    const std::string_view rest = unit.substr(1);
    const bool decimal = SameIgnoringCase(rest, "B");
    if (!decimal && !rest.empty() && !SameIgnoringCase(rest, "iB")) return 0;
    int64_t bytes = 1;
    for (size_t i = 0; i <= power; ++i) bytes *= decimal ? 1000 : 1024;
    return bytes;
}

}  // namespace

std::span<const PieceSizePreset> PieceSizePresets() { return kPresets; }

int64_t PieceSizeForCount(int64_t size, int count) {
    if (count < 1) return 0;
    const int64_t data = size <= 0 ? 1 : size / count + (size % count != 0 ? 1 : 0);
    return data + kPieceHeaderSize;
}

int64_t ParsePieceSize(std::string_view text) {
    for (const PieceSizePreset& preset : kPresets)
        if (SameIgnoringCase(text, preset.Name)) return preset.Bytes;

    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    size_t at = 0;
    int64_t whole = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        const int digit = text[at] - '0';
        if (whole > (kMax - digit) / 10) return -1;
        whole = whole * 10 + digit;
    }
    bool anyDigit = at > 0;
    // The fraction is kept as digits over a power of ten, so "4.7G" comes out exact.
    int64_t fraction = 0, scale = 1;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && IsDigit(text[at]); ++at) {
            anyDigit = true;
            if (scale > kMax / 100) return -1;   // more digits than any size needs
            fraction = fraction * 10 + (text[at] - '0');
            scale *= 10;
        }
    }
    if (!anyDigit) return -1;
    const int64_t unit = UnitBytes(text.substr(at));
    if (unit == 0 || whole > kMax / unit) return -1;
    if (unit == 1 && fraction != 0) return -1;   // no such thing as part of a byte
    // Rounded down to a whole byte; fraction < scale, so the part is below one unit.
    const auto part = static_cast<int64_t>(static_cast<Wide>(unit) * fraction / scale);
    const int64_t bytes = whole * unit;
    if (bytes > kMax - part) return -1;
    return bytes + part > 0 ? bytes + part : -1;
}

}  // namespace stamina
