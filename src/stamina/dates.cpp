// Dates as days since 1899-12-30 in local time, the form the records carry.
#include "stamina.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>

namespace stamina {

namespace {

constexpr double kUnixEpochDays = 25569.0;   // 1970-01-01 as days since 1899-12-30

// Local-time offset of a moment, cached by quarter hour: walks ask for it per entry.
long LocalOffset(int64_t seconds) {
    thread_local int64_t cachedSlot = INT64_MIN;
    thread_local long cachedOffset = 0;
    int64_t slot = seconds >= 0 ? seconds / 900 : (seconds - 899) / 900;
    if (slot != cachedSlot) {
        time_t t = static_cast<time_t>(seconds);
        struct tm local {};
        static std::once_flag tzOnce;
        std::call_once(tzOnce, [] { ::tzset(); });
        cachedOffset = ::localtime_r(&t, &local) ? local.tm_gmtoff : 0;
        cachedSlot = slot;
    }
    return cachedOffset;
}

}  // namespace

double ToOleDate(int64_t seconds, int64_t nanoseconds) {
    double local = static_cast<double>(seconds + LocalOffset(seconds)) +
                   static_cast<double>(nanoseconds) * 1e-9;
    return local / 86400.0 + kUnixEpochDays;
}

bool IsRecordDate(double date) { return std::isfinite(date) && date >= 29221.0 && date < 75972.0; }

bool FromOleDate(double date, int64_t& seconds, int64_t& nanoseconds) {
    // Dates from 1899-12-30 up to the end of year 9999.
    if (!std::isfinite(date) || date < 0 || date >= 2958466.0) return false;
    int64_t micros = std::llround((date - kUnixEpochDays) * 86400.0 * 1e6);
    int64_t local = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    int64_t fraction = micros - local * 1000000;
    int64_t guess = local - LocalOffset(local);
    seconds = local - LocalOffset(guess);
    nanoseconds = fraction * 1000;
    return true;
}

}  // namespace stamina
