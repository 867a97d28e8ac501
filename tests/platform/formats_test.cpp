/*
 * Pins the exact texts made for sizes, serial numbers, dates and checksums, mostly through tables
 * of input and expected output. The dates are compared both with QLocale's own formatting and with
 * fixed texts, so these tests pass only where the default locale writes dates the US English way.
 */
#include "crc_text.h"
#include "formats.h"

#include "qt_print.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

TEST(Formats, FormatSize) {
    struct Case {
        int64_t Value;
        bool WithBytes;
        const char* Text;
    };
    // KB gives way to MB before 1024 is reached: 1000 KB is 0.977 MB and shows as 0.98 MB. GB has
    // no larger unit after it here, so 1 << 40 reads 1024 GB. Below 1024 the byte count is the
    // whole text, and asking for bytes adds nothing.
    for (const Case& c : {
             Case{0, false, "0 bytes"}, Case{1, false, "1 byte"}, Case{1023, true, "1,023 bytes"},
             Case{1024, true, "1.00 KB (1,024 bytes)"}, Case{1024, false, "1.00 KB"},
             Case{10 * 1024, false, "10.0 KB"}, Case{100 * 1024, false, "100 KB"},
             Case{1000 * 1024, false, "0.98 MB"}, Case{10000 * 1024, false, "9.8 MB"},
             Case{100000 * 1024, false, "98 MB"},
             Case{12LL * 1024 * 1024 * 1024, false, "12.0 GB"},
             Case{1LL << 40, true, "1024 GB (1,099,511,627,776 bytes)"},
         }) {
        EXPECT_EQ(FormatSize(c.Value, c.WithBytes).toStdString(), c.Text) << c.Value;
    }
}

TEST(Formats, FormatFileSize) {
    struct Case {
        int64_t Size;
        const char* Text;
    };
    // Unlike FormatSize, this puts no space before the unit and writes "1 bytes". 1457664 /
    // 1048576 is 1.390, hence 1.39MB. The LL matters: 12 << 30 does not fit in an int.
    for (const Case& c : {Case{1, "1 bytes"}, Case{0, "0 bytes"}, Case{1023, "1,023 bytes"},
                          Case{1024, "1.00KB (1,024 bytes)"}, Case{15360, "15.0KB (15,360 bytes)"},
                          Case{1457664, "1.39MB (1,457,664 bytes)"}, Case{12LL << 30, "12.00GB (12,884,901,888 bytes)"}}) {
        EXPECT_EQ(FormatFileSize(c.Size).toStdString(), c.Text) << c.Size;
    }
}

TEST(Formats, SerialNumberEx) {
    // Both 16-bit halves keep their leading zeros, but a serial number of zero gives an empty text
    // instead of 0000-0000.
    EXPECT_EQ(SerialNumberEx(0x0A0B0C0D).toStdString(), "0A0B-0C0D");
    EXPECT_EQ(SerialNumberEx(0xDEADBEEF).toStdString(), "DEAD-BEEF");
    EXPECT_EQ(SerialNumberEx(0).toStdString(), "");
}

TEST(Formats, FileDateIsLongDateAndLongTime) {
    QDateTime when(QDate(2002, 8, 2), QTime(23, 48, 47));
    QString text = FormatFileDate(when);
    EXPECT_TRUE(text.startsWith(QLocale().toString(when.date(), QLocale::LongFormat))) << text.toStdString();
    EXPECT_TRUE(text.contains("2002")) << text.toStdString();
    EXPECT_TRUE(text.contains("48:47")) << text.toStdString();
    EXPECT_EQ(text, "Friday, August 2, 2002 11:48:47 PM") << "the zone is not part of the long time";
}

TEST(Formats, RecordDates) {
    // Days count from 30 December 1899, which makes 29221 the first day of 1980. The upper limit
    // is exclusive: 75972 is 1 January 2108, so the last valid day falls in 2107.
    EXPECT_TRUE(CheckDateValid(29221.0));
    EXPECT_FALSE(CheckDateValid(29220.99));
    EXPECT_FALSE(CheckDateValid(75972.0));
    EXPECT_FALSE(CheckDateValid(std::nan("")));
    const QDateTime first = DateFromDays(29221.0);
    EXPECT_EQ(first, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    EXPECT_EQ(GeneralDate(first), QLocale().toString(QDate(1980, 1, 1), QLocale::ShortFormat)) << "no time at midnight";
    EXPECT_EQ(GeneralDate(QDateTime(QDate(2002, 8, 2), QTime(23, 48, 47))), "8/2/02 11:48:47 PM");
    EXPECT_FALSE(DateFromDays(-5).isValid());
}

TEST(Formats, CrcTexts) {
    EXPECT_EQ(platform::CrcText(0x00ABCDEF), "ABCDEF") << "no leading zeros";
    EXPECT_EQ(platform::CrcText(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(platform::CrcText(0), "0");
    testing_support::TempDir dir;
    testing_support::WriteFile(dir / "a.txt", "123456789");
    // CBF43926 is the well-known CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(platform::GetCrc32Text(QString::fromStdString(dir / "a.txt")), "CBF43926");
    EXPECT_EQ(platform::GetCrc32Text(QString::fromStdString(dir / "none.txt")), "") << "an unreadable file has none";
}
