// The CRC-32 texts every tab shows.
#pragma once

#include "stamina.h"

#include <QString>

#include <cstdint>

namespace platform {

// Upper-case hexadecimal without leading zeros.
QString CrcText(uint32_t crc);
// The file's CRC-32 as CrcText; "Diskette" on a diskette drive, whose file is not
// read (that would take minutes); "" when the file cannot be read.
QString GetCrc32Text(const QString& path);
// The same, telling `progress` of the bytes read (never for a diskette); "" also
// when `progress` stopped it.
QString GetCrc32Text(const QString& path, const stamina::CrcProgress& progress);

}  // namespace platform
