/*
 * Checks the peek, a hex and text view of a 479-byte buffer in 30 rows of 16, where a short or
 * missing file is filled up with blanks.
 */
#include "peek.h"
#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace encrypt;

TEST(Peek, TenByteFileRowByRow) {
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "ten.bin", "ABCDEFGHIJ");
    const QByteArray buffer = PeekBuffer(QString::fromStdString(dir / "ten.bin"));
    ASSERT_EQ(buffer.size(), 479);
    const QStringList rows = PeekText(buffer).split("\r\n");
    ASSERT_EQ(rows.size(), 30);
    const QString blanks(13, ' ');
    EXPECT_EQ(rows[0], "0000" + blanks + "4142434445464748494A202020202020\tABCDEFGHIJ      ");
    EXPECT_EQ(rows[1], "0010" + blanks + QString("20").repeated(16) + "\t" + QString(16, ' '));
    // Row 29 starts at 464, hex 01D0, so 15 bytes are left; the sixteenth place shows 00 and has
    // no character in the text half.
    EXPECT_EQ(rows[29], "01D0" + blanks + QString("20").repeated(15) + "00\t" + QString(15, ' '))
        << "position 480 lies past the buffer";
}

TEST(Peek, CarriageReturnsAndLineFeedsShowAsBlanks) {
    QByteArray buffer(479, ' ');
    buffer.replace(0, 8, QByteArray("ab\r\ncd\n!"));
    const QStringList rows = PeekText(buffer).split("\r\n");
    ASSERT_EQ(rows.size(), 30);
    // The hex half keeps 0D and 0A; only the text half blanks them.
    EXPECT_EQ(rows[0], "0000" + QString(13, ' ') + "61620D0A63640A21" + QString("20").repeated(8) + "\tab  cd !" +
                           QString(8, ' '));
    EXPECT_EQ(PeekBuffer("/no/such/file"), QByteArray(479, ' '));
}
