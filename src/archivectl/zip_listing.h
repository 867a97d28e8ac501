// The members of a zip archive from its local headers, without running unzip.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace corvzip {

struct ZipMember {
    QString Name;
    int Day = 0, Month = 0, Year = 0, Hour = 0, Minute = 0, Second = 0;
    uint32_t Crc = 0;
    uint32_t Signature = 0;
    int Version = 0;
    int64_t CompressedSize = 0, UncompressedSize = 0;
    int Ratio = 0;
    int CompressionType = 0;
};

struct ZipWalk {
    int Count = 0;
    int64_t CompressedTotal = 0, UncompressedTotal = 0;
    QString Failure;   // a read problem met on the way, for the debug log
};

// Walks the local headers from the start of the file and hands over each file member
// (folder entries ending in "/" are left out). Members with a data descriptor or
// zip64 sizes take their sizes and CRC from the central directory. A damaged archive
// ends the walk; it never loops. False when the file cannot be opened.
bool WalkZip(const QString& path, const std::function<void(const ZipMember&)>& member, ZipWalk& walk);

// 1 stored, 2 super fast, 3 fast, 4 normal, 5 maximum, 0 anything else (other
// methods, encryption).
int CompressionType(uint16_t flags, uint16_t method);
// Saving in percent, half to even; 0 for an empty or grown member.
int Ratio(int64_t uncompressed, int64_t compressed);
// Upper-case hexadecimal without leading zeros.
QString CrcHex(uint32_t crc);

}  // namespace corvzip
