/*
 * Reads the head of a file into a buffer of fixed length and lays it out as a hexadecimal dump.
 */
#include "peek.h"

#include <QFile>

namespace encrypt {
namespace {

// 30 rows of 16 make 480 positions, one more than the buffer holds, so PeekText must test the
// index.
constexpr int kBuffer = 479, kRows = 30, kRow = 16;

}  // namespace

QByteArray PeekBuffer(const QString& path) {
    QByteArray buffer(kBuffer, ' ');
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(kBuffer);
        buffer.replace(0, head.size(), head);
    }
    return buffer;
}

QString PeekText(const QByteArray& buffer) {
    QString text;
    for (int row = 0; row < kRows; ++row) {
        if (row > 0) text += "\r\n";
        QString pairs, characters;
        for (int i = row * kRow; i < (row + 1) * kRow; ++i) {
            if (i >= buffer.size()) {
                pairs += "00";
                continue;
            }
            // Unsigned, or a byte such as E9 would turn negative and not print as two digits.
            const auto byte = static_cast<unsigned char>(buffer[i]);
            pairs += QString("%1").arg(byte, 2, 16, QChar('0')).toUpper();
            characters += byte == '\r' || byte == '\n' ? QChar(' ') : QChar(byte);
        }
        text += QString("%1").arg(row * kRow, 4, 16, QChar('0')).toUpper() + QString(13, ' ') + pairs + "\t" + characters;
    }
    return text;
}

}  // namespace encrypt
