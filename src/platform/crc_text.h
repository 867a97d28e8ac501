// The CRC-32 texts every tab shows.
#pragma once

#include <QString>

#include <cstdint>

namespace platform {

// Upper-case hexadecimal without leading zeros.
QString CrcText(uint32_t crc);
// The file's CRC-32 as CrcText; "Diskette" on a diskette drive, whose file is not
// read (that would take minutes); "" when the file cannot be read.
QString GetCrc32Text(const QString& path);

}  // namespace platform
