// Reads the member list of a zip archive from its central directory.
#include "internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace stamina {
namespace {

using namespace detail;

// Lists the members of a zip archive from the directory at its end, without reading the members'
// data. FindDirectory searches backwards for the end record, prefers the 64-bit figures if there
// are any, and works out where the directory starts. DxReadZipDirSteps then loads the directory
// whole and turns each record into a FileEntry, while IsZipArchive stops once the directory is
// found. Lengths read from the archive are compared with the bytes at hand before they are used.
constexpr uint32_t kEndSignature = 0x06054b50, kEnd64Signature = 0x06064b50,
                   kLocator64Signature = 0x07064b50, kCentralSignature = 0x02014b50;
// Sizes of the fixed parts only; names, extra fields and comments follow them.
constexpr size_t kEndSize = 22, kLocator64Size = 20, kEnd64Size = 56, kCentralSize = 46;

// Builds the number byte by byte, lowest first, so neither alignment nor the machine's byte order
// matters. Takes up to 8 bytes: 50 4B 05 06 gives 0x06054b50.
uint64_t Le(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Start is a position worked out in the file, which differs from the offset written in the archive
// if something was put in front.
struct Directory {
    int64_t Start = 0, Size = 0;
    uint64_t Entries = 0;
};

// The 64-bit end record that the locator in front of the end record at `endPos`
// points to: right before the locator, or (a record with extra data) where the
// locator's own offset says.
bool FindEnd64(int fd, int64_t endPos, int64_t& end64Pos) {
    unsigned char locator[kLocator64Size], signature[4];
    const int64_t locatorPos = endPos - static_cast<int64_t>(kLocator64Size);
    if (locatorPos < 0 || !ReadAt(fd, locator, sizeof locator, locatorPos) || Le(locator, 4) != kLocator64Signature)
        return false;
    const uint64_t recorded = Le(locator + 8, 8);
    // The recorded offset is compared while still unsigned, so a huge value becomes -1 and is
    // skipped instead of turning into a wrong position.
    for (int64_t at : {locatorPos - static_cast<int64_t>(kEnd64Size),
                       recorded < static_cast<uint64_t>(locatorPos) ? static_cast<int64_t>(recorded) : -1}) {
        if (at < 0 || !ReadAt(fd, signature, sizeof signature, at) || Le(signature, 4) != kEnd64Signature) continue;
        end64Pos = at;
        return true;
    }
    return false;
}

// Finds the central directory through the end record (and its 64-bit form). The
// directory's position is taken from where it must end, so archives with a prefix
// (self-extracting ones) read too.
bool FindDirectory(int fd, int64_t fileSize, Directory& dir) {
    if (fileSize < static_cast<int64_t>(kEndSize)) return false;
    // The end record may be followed by a comment of up to 65535 bytes, so it must begin within
    // the last 65557 bytes.
    int64_t tailSize = std::min<int64_t>(fileSize, kEndSize + 0xFFFF);
    std::vector<unsigned char> tail(static_cast<size_t>(tailSize));
    if (!ReadAt(fd, tail.data(), tail.size(), fileSize - tailSize)) return false;
    // Goes backwards so that the record nearest the end is taken.
    for (int64_t i = tailSize - static_cast<int64_t>(kEndSize); i >= 0; --i) {
        const unsigned char* e = tail.data() + i;
        if (Le(e, 4) != kEndSignature) continue;
        int64_t endPos = fileSize - tailSize + i;
        // The signature can also occur by chance inside a comment. A match whose own comment would
        // run past the end of the file is passed over.
        if (endPos + static_cast<int64_t>(kEndSize) + static_cast<int64_t>(Le(e + 20, 2)) > fileSize) continue;
        if (Le(e + 4, 2) != 0 || Le(e + 6, 2) != 0) return false;   // spanned archives
        dir.Entries = Le(e + 10, 2);
        dir.Size = static_cast<int64_t>(Le(e + 12, 4));
        int64_t offset = static_cast<int64_t>(Le(e + 16, 4));
        int64_t recordEnd = endPos;
        // Zip writes the 64-bit records whenever it did not know the sizes beforehand
        // (streamed output), not only when the classic fields overflow: a locator in
        // front of the end record always holds the real figures.
        const bool classicFull = dir.Entries == 0xFFFF || dir.Size == 0xFFFFFFFF || offset == 0xFFFFFFFF;
        int64_t end64Pos = -1;
        if (FindEnd64(fd, endPos, end64Pos)) {
            unsigned char end64[kEnd64Size];
            if (!ReadAt(fd, end64, sizeof end64, end64Pos)) return false;
            dir.Entries = Le(end64 + 32, 8);
            dir.Size = static_cast<int64_t>(Le(end64 + 40, 8));
            offset = static_cast<int64_t>(Le(end64 + 48, 8));
            recordEnd = end64Pos;
        } else if (classicFull) {
            return false;
        }
        // 64-bit figures too large for int64_t turn negative in the cast and are caught here.
        if (dir.Size < 0 || dir.Size > recordEnd || offset < 0) return false;
        // With the end record at 5000 and a size of 300 the directory starts at 4700. A recorded
        // offset of 4200 then means a prefix of 500 bytes.
        dir.Start = recordEnd - dir.Size;
        // A start before the recorded offset would mean a prefix of negative length, so the
        // figures contradict each other.
        return dir.Start >= offset;
    }
    return false;
}

// Checks lead bytes and the number and form of the bytes that follow. Plain ASCII passes, so such
// names are never converted.
bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t extra;
        if (c < 0x80) extra = 0;
        else if ((c >> 5) == 6) extra = 1;
        else if ((c >> 4) == 14) extra = 2;
        else if ((c >> 3) == 30) extra = 3;
        else return false;
        // The sequence is cut off by the end of the string.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Names not in UTF-8 are in the original PC code page.
std::string FromCp437(const std::string& s) {
    static const char16_t kHigh[128] = {
        0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
        0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x20A7, 0x192,
        0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
        0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x3B1, 0xDF, 0x393, 0x3C0, 0x3A3, 0x3C3, 0xB5, 0x3C4, 0x3A6, 0x398, 0x3A9, 0x3B4, 0x221E, 0x3C6, 0x3B5, 0x2229,
        0x2261, 0xB1, 0x2265, 0x2264, 0x2320, 0x2321, 0xF7, 0x2248, 0xB0, 0x2219, 0xB7, 0x221A, 0x207F, 0xB2, 0x25A0, 0xA0};
    std::string out;
    for (unsigned char c : s) {
        // The table covers just the upper half, so its index starts at 0x80.
        char16_t u = c < 0x80 ? c : kHigh[c - 0x80];
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // Two bytes carry 5 and 6 bits: 0xE9 becomes C3 A9. Table values fit in 16 bits, so
            // three bytes are the longest form needed.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Days since 1899-12-30 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the year.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the count to 1970-01-01 and 25569 from there to 1899-12-30. For 1980-01-01 the
    // sum is 584388 + 138732 - 719468 + 25569 = 29221.
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + 25569;
}

// The stored date and time is local time already.
double DosDate(unsigned date, unsigned time) {
    unsigned month = (date >> 5) & 15, day = date & 31;
    // An archive may carry no date; a month or day of zero gives 0.
    if (month < 1 || month > 12 || day < 1) return 0;
    double days = static_cast<double>(DaysFromCivil(1980 + static_cast<int>(date >> 9), month, day));
    // Seconds are stored in steps of two. The time 0x6000 has 12 in its hour bits and adds 0.5
    // day.
    return days + ((time >> 11) * 3600.0 + ((time >> 5) & 63) * 60.0 + (time & 31) * 2.0) / 86400.0;
}

// A size of 0xFFFFFFFF stands for the 64-bit one in the ZIP64 extra field.
uint64_t MemberSize(const unsigned char* extra, size_t size, uint64_t stored) {
    if (stored != 0xFFFFFFFF) return stored;
    for (size_t pos = 0; pos + 4 <= size;) {
        size_t id = Le(extra + pos, 2), len = Le(extra + pos + 2, 2);
        // The uncompressed size comes first in this field, so its 8 bytes directly follow the 4 of
        // the header.
        if (id == 1 && len >= 8 && pos + 12 <= size) return Le(extra + pos + 4, 8);
        pos += 4 + len;
    }
    return stored;
}

}  // namespace

// A file that cannot be opened is simply not an archive, so the error left by the open is cleared.
bool IsZipArchive(const std::string& path) {
    struct stat st {};
    Fd fd = OpenForRead(path, st);
    Directory dir;
    ClearError();
    return fd && FindDirectory(fd.Get(), st.st_size, dir);
}

namespace {

int DxReadZipDirSteps(const std::string& archive, std::vector<FileEntry>& out, int max) {
    out.clear();
    struct stat st {};
    Fd fd = OpenForRead(archive, st);
    if (!fd) return -1;
    Directory dir;
    if (!FindDirectory(fd.Get(), st.st_size, dir)) return Fail(kNotAZipArchive);
    // FindDirectory has checked that the size fits in front of the end record, so the buffer is
    // never larger than the file.
    std::vector<unsigned char> table(static_cast<size_t>(dir.Size));
    if (!ReadAt(fd.Get(), table.data(), table.size(), dir.Start)) return Fail(kNotAZipArchive);

    size_t pos = 0;
    for (uint64_t i = 0; i < dir.Entries; ++i) {
        // Also stops a member count that is higher than the number of records present.
        if (pos + kCentralSize > table.size() || Le(&table[pos], 4) != kCentralSignature)
            return Fail(kNotAZipArchive);
        const unsigned char* e = &table[pos];
        size_t nameLen = Le(e + 28, 2), extraLen = Le(e + 30, 2), commentLen = Le(e + 32, 2);
        if (pos + kCentralSize + nameLen + extraLen + commentLen > table.size()) return Fail(kNotAZipArchive);
        // Tested only when a further member exists: with max 3, three members succeed, while a
        // fourth fails with the first three left in out. A negative max sets no limit.
        if (max >= 0 && out.size() >= static_cast<size_t>(max)) return Fail(kTableFull);

        std::string member(reinterpret_cast<const char*>(e + kCentralSize), nameLen);
        if (!ValidUtf8(member)) member = FromCp437(member);
        FileEntry entry;
        // A closing slash marks a folder. "docs/img/" gets the Name "img", and Second keeps the
        // full path with its slash.
        bool folder = !member.empty() && member.back() == '/';
        std::string trimmed = folder ? member.substr(0, member.size() - 1) : member;
        entry.Name = SplitFolder(trimmed).second;
        entry.Second = member;
        entry.Size = static_cast<int64_t>(MemberSize(e + kCentralSize + nameLen, extraLen, Le(e + 24, 4)));
        uint32_t external = static_cast<uint32_t>(Le(e + 38, 4));
        // A high byte of 3 means made on Unix. The upper half of the external attributes is then
        // the file mode, and the mask drops the type bits: 0100644 becomes 0644.
        bool unixMade = (Le(e + 4, 2) >> 8) == 3;
        entry.Mode = unixMade ? (external >> 16) & 07777 : 0;
        entry.Attributes = (folder ? uint32_t{kAttrFolder} : uint32_t{kAttrFile}) | ((external & 1) ? uint32_t{kAttrReadOnly} : 0u);
        entry.Modified = DosDate(static_cast<unsigned>(Le(e + 14, 2)), static_cast<unsigned>(Le(e + 12, 2)));
        // The fixed record holds one time, which has to serve for all three.
        entry.Created = entry.Accessed = entry.Modified;
        out.push_back(std::move(entry));
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
    return static_cast<int>(out.size());
}

}  // namespace

Result<int> DxReadZipDir(const std::string& archive, std::vector<FileEntry>& out, int max) {
    return detail::Valued([&] { return DxReadZipDirSteps(archive, out, max); });
}

}  // namespace stamina
