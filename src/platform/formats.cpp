#include "formats.h"

#include "stamina.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {
namespace {

QString Fixed(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// The unit and decimals follow k = value / 1024 by decades: from 1 KB two, one and
// no decimals of KB, from 1000 KB the same of MB, from 1000000 KB of GB.
QString Scaled(int64_t value, const char* separator, bool gigabytesAlwaysTwoDecimals) {
    const int64_t k = value / 1024;
    struct Unit {
        int64_t From;
        double Size;
        const char* Name;
    };
    static const Unit units[] = {{1000000, 1073741824.0, "GB"}, {1000, 1048576.0, "MB"}, {0, 1024.0, "KB"}};
    for (const Unit& u : units) {
        if (k < u.From) continue;
        const int64_t step = k / (u.From ? u.From : 1);
        int decimals = step < 10 ? 2 : step < 100 ? 1 : 0;
        if (gigabytesAlwaysTwoDecimals && u.From == 1000000) decimals = 2;
        return Fixed(static_cast<double>(value) / u.Size, decimals) + separator + u.Name;
    }
    return {};
}

}  // namespace

QString GroupedNumber(int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

QString FormatSize(int64_t value, bool withBytes) {
    if (value < 1024) return GroupedNumber(value) + (value == 1 ? " byte" : " bytes");
    QString text = Scaled(value, " ", false);
    if (withBytes) text += " (" + GroupedNumber(value) + " bytes)";
    return text;
}

QString FormatFileSize(int64_t size) {
    if (size < 1024) return GroupedNumber(size) + " bytes";
    return Scaled(size, "", true) + " (" + GroupedNumber(size) + " bytes)";
}

QString LongTime(const QTime& time) {
    QLocale locale;
    // The long time shows hours to seconds; the zone Qt adds to it is left out. The
    // format is worked out once per locale: searches format thousands of dates.
    static QString cachedLocale, cachedFormat;
    if (cachedLocale != locale.name() || cachedFormat.isEmpty()) {
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QRegularExpression("\\s*\\bt+\\b"));
        cachedFormat = format.trimmed();
        cachedLocale = locale.name();
    }
    return locale.toString(time, cachedFormat);
}

bool CheckDateValid(double days) { return stamina::IsRecordDate(days); }

QDateTime DateFromDays(double days) {
    int64_t seconds = 0, nanoseconds = 0;
    if (!stamina::FromOleDate(days, seconds, nanoseconds)) return {};
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000);
}

QString GeneralDate(const QDateTime& date) {
    const QString day = QLocale().toString(date.date(), QLocale::ShortFormat);
    return date.time() == QTime(0, 0) ? day : day + " " + LongTime(date.time());
}

QString FormatFileDate(const QDateTime& date) {
    return QLocale().toString(date.date(), QLocale::LongFormat) + " " + LongTime(date.time());
}

QString SerialNumberEx(uint32_t serial) {
    if (serial == 0) return {};
    QString hex = QString("%1").arg(serial, 8, 16, QChar('0')).toUpper();
    return hex.left(4) + "-" + hex.mid(4);
}

}  // namespace platform
