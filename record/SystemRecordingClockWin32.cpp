#include <time.h>

#include "RecordingClock.h"

namespace pidterm {

std::chrono::steady_clock::time_point SystemRecordingClock::Steady() {
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point SystemRecordingClock::Wall() {
    return std::chrono::system_clock::now();
}

// The C runtime gives no offset field on Windows: the offset is the local calendar time read
// back as if it were UTC, minus the moment itself.
std::int32_t SystemRecordingClock::UtcOffsetMinutes(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const time_t seconds = system_clock::to_time_t(when);
    struct tm local {};
    if (localtime_s(&local, &seconds) != 0) return 0;
    const year_month_day date{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)},
                              day{unsigned(local.tm_mday)}};
    const std::int64_t asUtc = std::int64_t{sys_days{date}.time_since_epoch().count()} * 86'400 +
                               (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
    return static_cast<std::int32_t>((asUtc - static_cast<std::int64_t>(seconds)) / 60);
}

}  // namespace pidterm
