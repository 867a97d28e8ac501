// Size, date and serial-number texts shared by the file and drive classes.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace platform {

// "1 byte", "1,023 bytes", "1.00 KB", "12.0 GB"; with bytes (from 1 KB on) followed by
// " (12,345 bytes)".
QString FormatSize(int64_t value, bool withBytes);
// "1 bytes", "1.00KB (1,024 bytes)": the file panels' form.
QString FormatFileSize(int64_t size);
// The long time form: hours, minutes and seconds as the locale writes them.
QString LongTime(const QTime& time);
// The long date, a blank and the long time.
QString FormatFileDate(const QDateTime& date);
// "0A0B-0C0D", or empty for 0.
QString SerialNumberEx(uint32_t serial);
// Record dates count from 1 January 1980 up to, not including, 1 January 2108:
// 29221 <= days < 75972.
bool CheckDateValid(double days);
// A record date (days since 1899-12-30, local time); invalid when out of reach.
QDateTime DateFromDays(double days);
// The short date and the long time; the time is left out at exactly midnight.
QString GeneralDate(const QDateTime& date);
// A number with the locale's group separator ("#,##0").
QString GroupedNumber(int64_t value);

}  // namespace platform
