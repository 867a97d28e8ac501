// The hexadecimal peek at the first bytes of a file.
#pragma once

#include <QByteArray>
#include <QString>

namespace encrypt {

// The first 479 bytes of a file, filled with blanks past its end (all blanks when it
// cannot be read).
QByteArray PeekBuffer(const QString& path);
// Thirty rows of sixteen positions: offset, 13 blanks, the byte pairs ("00" for
// position 480, past the buffer), a tab, the characters (CR and LF as blanks); rows
// after the first start with CR LF.
QString PeekText(const QByteArray& buffer);

}  // namespace encrypt
