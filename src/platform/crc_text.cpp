/*
 * Writes CRC-32 values as text, a file's after a capacity test that keeps diskettes from being
 * read.
 */
#include "crc_text.h"

#include "stamina.h"

namespace platform {

QString CrcText(uint32_t crc) { return QString::number(crc, 16).toUpper(); }

QString GetCrc32Text(const QString& path) { return GetCrc32Text(path, stamina::CrcProgress{}); }

QString GetCrc32Text(const QString& path, const stamina::CrcProgress& progress) {
    const std::string file = path.toStdString();
    if (stamina::DisketteCapacity(file) >= 101) return "Diskette";
    const stamina::Result<int64_t> crc = stamina::DxFileCRC32(file, progress);
    // The checksum arrives in 64 bits; the cast keeps the low 32.
    return crc.Failed() ? QString() : CrcText(static_cast<uint32_t>(crc.Value));
}

}  // namespace platform
