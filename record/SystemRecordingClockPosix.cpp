/*
 * Reads the standard steady and system clocks, and asks the C library for the local offset in
 * force at a given moment.
 */
#include <time.h>

#include "RecordingClock.h"

namespace pidterm {

std::chrono::steady_clock::time_point SystemRecordingClock::Steady() {
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point SystemRecordingClock::Wall() {
    return std::chrono::system_clock::now();
}

std::int32_t SystemRecordingClock::UtcOffsetMinutes(std::chrono::system_clock::time_point when) {
    const time_t seconds = std::chrono::system_clock::to_time_t(when);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes.
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

}  // namespace pidterm
