/*
 * Reads a zip archive's members by stepping from one local header to the next, each step's length
 * depending on the compressed size just found. When a local header cannot supply the sizes,
 * WalkZip reads the central directory into a map keyed by local header offset and keeps it for the
 * rest of the walk. Raw header fields are turned into display values by small helpers that keep no
 * state of their own. Counts and totals are added to the caller's ZipWalk without resetting it, so
 * a fresh one is needed for each archive.
 */
#include "zip_listing.h"

#include <QFile>

#include <cfenv>
#include <cmath>
#include <map>

namespace corvzip {
namespace {

// Written as U32 reads them, low byte first: 0x04034B50 is "PK" followed by bytes 3 and 4 in the
// file.
constexpr uint32_t kLocalSignature = 0x04034B50, kCentralSignature = 0x02014B50, kEndSignature = 0x06054B50,
                   kZip64EndSignature = 0x06064B50, kZip64LocatorSignature = 0x07064B50,
                   kDescriptorSignature = 0x08074B50;
constexpr uint32_t kNoSize = 0xFFFFFFFF;
constexpr uint16_t kDataDescriptorFlag = 1 << 3;

// Bytes go through uint8_t so that one above 0x7F is not sign-extended, and are joined one by one
// so that neither alignment nor host byte order matters. There is no length check: the caller must
// have made sure that the bytes are there.
uint16_t U16(const char* p) { return static_cast<uint16_t>(uint8_t(p[0]) | uint8_t(p[1]) << 8); }
uint32_t U32(const char* p) { return uint32_t(U16(p)) | uint32_t(U16(p + 2)) << 16; }
uint64_t U64(const char* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

// Sizes are never negative: a total past the top of its range stays there.
int64_t SaturatedSum(int64_t total, int64_t size) {
    int64_t sum = 0;
    return __builtin_add_overflow(total, size, &sum) ? INT64_MAX : sum;
}

struct CentralEntry {
    uint32_t Crc = 0;
    uint64_t Compressed = 0, Uncompressed = 0;
    // Tells WalkZip that the data descriptor holds 8-byte sizes instead of 4-byte ones.
    bool Zip64 = false;
};

// Sizes from a zip64 extra field: uncompressed then compressed, each only where the
// 32-bit field holds 0xFFFFFFFF.
void ApplyZip64Extra(const QByteArray& extra, CentralEntry& e, bool compressedMissing, bool uncompressedMissing) {
    // Each record is a 2-byte id, a 2-byte length and its data. The step is at least 4, so a zero
    // length cannot stall the loop.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const uint16_t id = U16(extra.constData() + at), size = U16(extra.constData() + at + 2);
        if (at + 4 + size > extra.size()) return;
        if (id == 0x0001) {
            const char* data = extra.constData() + at + 4;
            // Moves on only past a size that is present: with both missing the compressed one is
            // read at 8, with only that one missing at 0.
            int used = 0;
            if (uncompressedMissing && used + 8 <= size) {
                e.Uncompressed = U64(data + used);
                used += 8;
            }
            if (compressedMissing && used + 8 <= size) e.Compressed = U64(data + used);
            e.Zip64 = true;
            return;
        }
        at += 4 + size;
    }
}

// The central directory by each member's local header offset; empty when it cannot
// be found or read.
std::map<uint64_t, CentralEntry> ReadCentralDirectory(QFile& file) {
    std::map<uint64_t, CentralEntry> entries;
    const qint64 size = file.size();
    // The 22-byte end record, the longest comment it can carry (65535) and the 20-byte zip64
    // locator before it.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535 + 20);
    if (tailSize < 22 || !file.seek(size - tailSize)) return entries;
    const QByteArray tail = file.read(tailSize);
    qsizetype end = -1;
    // Starts at the last place where a whole end record fits and goes backwards, so the match
    // nearest the end of the file wins.
    for (qsizetype at = tail.size() - 22; at >= 0; --at)
        if (U32(tail.constData() + at) == kEndSignature) {
            end = at;
            break;
        }
    if (end < 0) return entries;
    uint64_t count = U16(tail.constData() + end + 10);
    uint64_t cdSize = U32(tail.constData() + end + 12), cdOffset = U32(tail.constData() + end + 16);
    // A zip64 end record, found through its locator, holds the real figures.
    if (end >= 20 && U32(tail.constData() + end - 20) == kZip64LocatorSignature) {
        // The locator holds the record's absolute offset. If no valid record is read there, the
        // 32-bit figures above stay in use.
        const uint64_t recordAt = U64(tail.constData() + end - 20 + 8);
        if (recordAt < static_cast<uint64_t>(size) && file.seek(static_cast<qint64>(recordAt))) {
            const QByteArray record = file.read(56);
            if (record.size() == 56 && U32(record.constData()) == kZip64EndSignature) {
                count = U64(record.constData() + 32);
                cdSize = U64(record.constData() + 40);
                cdOffset = U64(record.constData() + 48);
            }
        }
    }
    // Subtracts instead of adding, since offset plus size could wrap in 64 bits; the first test
    // keeps the subtraction from going below zero.
    if (cdOffset >= static_cast<uint64_t>(size) || cdSize > static_cast<uint64_t>(size) - cdOffset) return entries;
    if (!file.seek(static_cast<qint64>(cdOffset))) return entries;
    const QByteArray cd = file.read(static_cast<qint64>(cdSize));
    qsizetype at = 0;
    // The stated count is only an upper limit: a short directory or a wrong signature also ends
    // the loop, and the entries read until then are kept.
    for (uint64_t i = 0; i < count && at + 46 <= cd.size(); ++i) {
        const char* h = cd.constData() + at;
        if (U32(h) != kCentralSignature) break;
        const uint16_t nameLength = U16(h + 28), extraLength = U16(h + 30), commentLength = U16(h + 32);
        if (at + 46 + nameLength + extraLength > cd.size()) break;
        CentralEntry e;
        e.Crc = U32(h + 16);
        e.Compressed = U32(h + 20);
        e.Uncompressed = U32(h + 24);
        uint64_t offset = U32(h + 42);
        // Noted before ApplyZip64Extra overwrites the sizes, because the place of the offset in
        // the extra field depends on which were missing.
        const bool compressedMissing = e.Compressed == kNoSize, uncompressedMissing = e.Uncompressed == kNoSize;
        if (compressedMissing || uncompressedMissing || offset == kNoSize) {
            const QByteArray extra = cd.mid(at + 46 + nameLength, extraLength);
            ApplyZip64Extra(extra, e, compressedMissing, uncompressedMissing);
            // The offset follows the two sizes in the same extra field when it is missing too.
            if (offset == kNoSize) {
                for (qsizetype x = 0; x + 4 <= extra.size();) {
                    const uint16_t id = U16(extra.constData() + x), len = U16(extra.constData() + x + 2);
                    if (id == 0x0001) {
                        // With both sizes missing the offset starts at 16 and the record must be
                        // at least 24 bytes long.
                        const int skip = (uncompressedMissing ? 8 : 0) + (compressedMissing ? 8 : 0);
                        if (skip + 8 <= len) offset = U64(extra.constData() + x + 4 + skip);
                        break;
                    }
                    x += 4 + len;
                }
            }
        }
        entries[offset] = e;
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

}  // namespace

int CompressionType(uint16_t flags, uint16_t method) {
    // A data descriptor (bit 3) and UTF-8 names (bit 11) say nothing of the method.
    flags &= static_cast<uint16_t>(~0x0808);
    // Zip marks members it stored because deflating did not help with the speed bits
    // of the deflate it tried: the method decides.
    if (method == 0 && (flags & ~0x6) == 0) return 1;
    if (method != 8) return 0;
    // Only the speed bits can match here; another bit left set, such as encryption, falls to 0.
    // Flags 0x080A become 2, giving 5.
    switch (flags) {
    case 6: return 2;
    case 4: return 3;
    case 0: return 4;
    case 2: return 5;
    default: return 0;
    }
}

int Ratio(int64_t uncompressed, int64_t compressed) {
    if (uncompressed == 0) return 0;
    // 1000 bytes packed to 335 give 66.5, which rounds to 66; 100 grown to 105 give -5, shown as
    // 0.
    const double ratio = static_cast<double>(uncompressed - compressed) / (static_cast<double>(uncompressed) / 100.0);
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then given back to the caller.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(ratio);
    std::fesetround(saved);
    return rounded < 0 ? 0 : static_cast<int>(rounded);
}

QString CrcHex(uint32_t crc) { return QString::number(crc, 16).toUpper(); }

// The result tells only whether the file opened. A walk cut short still returns true, and the
// members already handed over stay counted.
bool WalkZip(const QString& path, const std::function<void(const ZipMember&)>& member, ZipWalk& walk) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    std::map<uint64_t, CentralEntry> central;
    // Kept apart from the map, so that a directory that came back empty is not read again for each
    // member.
    bool centralRead = false;
    qint64 p = 0;
    while (p >= 0 && p + 30 <= size && file.seek(p)) {
        const QByteArray header = file.read(30);
        // Also the normal end of the walk: the central directory after the last member has another
        // signature, so no Failure is set.
        if (header.size() < 30 || U32(header.constData()) != kLocalSignature) break;
        const char* h = header.constData();
        ZipMember m;
        m.Signature = kLocalSignature;
        m.Version = U16(h + 4);
        const uint16_t flags = U16(h + 6), method = U16(h + 8), time = U16(h + 10), date = U16(h + 12);
        m.Crc = U32(h + 14);
        uint64_t compressed = U32(h + 18), uncompressed = U32(h + 22);
        const uint16_t nameLength = U16(h + 26), extraLength = U16(h + 28);
        const QByteArray name = file.read(nameLength);
        if (name.size() < nameLength) {
            walk.Failure = "The file name of a member runs past the end of the archive";
            break;
        }
        m.Name = QString::fromUtf8(name);
        const bool described = flags & kDataDescriptorFlag;
        bool zip64 = false;
        // With a descriptor the sizes follow the data, so the local fields cannot be relied on to
        // find the next header.
        if (described || compressed == kNoSize || uncompressed == kNoSize) {
            if (!centralRead) {
                central = ReadCentralDirectory(file);
                centralRead = true;
            }
            const auto found = central.find(static_cast<uint64_t>(p));
            if (found == central.end()) {
                walk.Failure = "A member's sizes are not in the central directory";
                break;
            }
            compressed = found->second.Compressed;
            uncompressed = found->second.Uncompressed;
            m.Crc = found->second.Crc;
            zip64 = found->second.Zip64;
        }
        // Capped at half the range to leave room for the additions that give `next`.
        m.CompressedSize = static_cast<int64_t>(std::min<uint64_t>(compressed, INT64_MAX / 2));
        m.UncompressedSize = static_cast<int64_t>(std::min<uint64_t>(uncompressed, INT64_MAX / 2));
        m.Ratio = Ratio(m.UncompressedSize, m.CompressedSize);
        // Date 0x5A6F gives day 15, month 3 and 45 years after 1980: 15 March 2025.
        const int day = date & 0x1F, month = (date >> 5) & 0x0F, year = 1980 + (date >> 9);
        // Seconds are stored halved: 29 means 58, while 30 and 31 give 60 and 62, which the check
        // below turns down.
        const int second = (time & 0x1F) * 2, minute = (time >> 5) & 0x3F, hour = time >> 11;
        // A date or time the calendar refuses is shown as zeros.
        if (month >= 1 && month <= 12 && day >= 1 && day <= 31) {
            m.Day = day;
            m.Month = month;
            m.Year = year;
        }
        if (hour < 24 && minute < 60 && second < 60) {
            m.Hour = hour;
            m.Minute = minute;
            m.Second = second;
        }
        m.CompressionType = CompressionType(flags, method);
        // Folder entries skip only the count and the callback; the step to the next header is
        // still taken for them.
        if (!m.Name.endsWith('/')) {
            ++walk.Count;
            walk.CompressedTotal = SaturatedSum(walk.CompressedTotal, m.CompressedSize);
            walk.UncompressedTotal = SaturatedSum(walk.UncompressedTotal, m.UncompressedSize);
            member(m);
        }
        // Reckoned from `p`, not from the file position, which reading the central directory may
        // have moved.
        qint64 next = p + 30 + nameLength + extraLength + m.CompressedSize;
        if (described && next + 4 <= size && file.seek(next)) {
            const QByteArray sig = file.read(4);
            // A CRC and two sizes, 4 + 8 + 8 or 4 + 4 + 4 bytes. The signature before them is
            // optional, so 4 more are added only when it is found.
            const qint64 body = zip64 ? 20 : 12;
            next += sig.size() == 4 && U32(sig.constData()) == kDescriptorSignature ? body + 4 : body;
        }
        if (next <= p) break;   // sizes that would walk backwards: a damaged archive
        p = next;
    }
    return true;
}

}  // namespace corvzip
