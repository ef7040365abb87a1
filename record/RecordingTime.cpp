/*
 * Converts between a moment, held as Unix milliseconds with a UTC offset in minutes, and its
 * fixed-width local text. Format adds the offset and splits the result into a calendar date and a
 * time of day; Parse checks the shape, the ranges and the date, then takes the offset off again.
 * Both work on the calendar alone and ask no time zone, so the offset must come with the moment.
 */
#include "RecordingTime.h"

#include <chrono>

namespace pidterm {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMillisPerDay = 86'400'000;

// Fills from the right, so leading zeros come by themselves: 9 with a count of 2 gives 09. Digits
// beyond `count` are dropped.
char* Digits(char* out, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

// The digits at [at, at + count); -1 when any is not a digit.
int ReadDigits(std::string_view field, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = field[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Rounds down where `/` rounds toward zero. One millisecond before 1970 must fall on day -1, not
// day 0, so that the time within the day is 86,399,999 and reads 23:59:59.999.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

char* RecordingTime::Format(RunTime time, char* out) {
    const std::int64_t local = time.unixMillis + std::int64_t{time.utcOffsetMinutes} * 60'000;
    const std::int64_t day = FloorDiv(local, kMillisPerDay);
    const auto inDay = static_cast<unsigned>(local - day * kMillisPerDay);
    const year_month_day date{sys_days{days{day}}};
    out = Digits(out, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    *out++ = '-';
    out = Digits(out, static_cast<unsigned>(date.month()), 2);
    *out++ = '-';
    out = Digits(out, static_cast<unsigned>(date.day()), 2);
    *out++ = 'T';
    out = Digits(out, inDay / 3'600'000, 2);
    *out++ = ':';
    out = Digits(out, inDay / 60'000 % 60, 2);
    *out++ = ':';
    out = Digits(out, inDay / 1000 % 60, 2);
    *out++ = '.';
    out = Digits(out, inDay % 1000, 3);
    const int offset = time.utcOffsetMinutes;
    *out++ = offset < 0 ? '-' : '+';
    // The sign is written once for the whole offset and the parts come from the magnitude: -90
    // gives -01:30, and -30 gives -00:30.
    const auto magnitude = static_cast<unsigned>(offset < 0 ? -offset : offset);
    out = Digits(out, magnitude / 60, 2);
    *out++ = ':';
    return Digits(out, magnitude % 60, 2);
}

std::optional<RunTime> RecordingTime::Parse(std::string_view f) {
    // The length is tested first, which keeps the indexing here and in ReadDigits within the
    // field.
    if (f.size() != kLength || f[4] != '-' || f[7] != '-' || f[10] != 'T' || f[13] != ':' ||
        f[16] != ':' || f[19] != '.' || (f[23] != '+' && f[23] != '-') || f[26] != ':') {
        return std::nullopt;
    }
    const int year = ReadDigits(f, 0, 4);
    const int month = ReadDigits(f, 5, 2);
    const int day = ReadDigits(f, 8, 2);
    const int hour = ReadDigits(f, 11, 2);
    const int minute = ReadDigits(f, 14, 2);
    const int second = ReadDigits(f, 17, 2);
    const int milli = ReadDigits(f, 20, 3);
    const int offsetHours = ReadDigits(f, 24, 2);
    const int offsetMinutes = ReadDigits(f, 27, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59 || milli < 0 || offsetHours < 0 || offsetHours > 23 ||
        offsetMinutes < 0 || offsetMinutes > 59) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    // Refuses what the digit checks let through, such as month 13 or 30 February.
    if (!date.ok()) return std::nullopt;
    // The sign covers hours and minutes together: -01:30 is -90, not -60 + 30.
    const int offset = (offsetHours * 60 + offsetMinutes) * (f[23] == '-' ? -1 : 1);
    const std::int64_t local =
        std::int64_t{sys_days{date}.time_since_epoch().count()} * kMillisPerDay +
        ((hour * 60 + minute) * 60 + second) * std::int64_t{1000} + milli;
    // Local time is ahead of UTC by the offset, so 14:05 at +01:00 is stored as 13:05 UTC with 60
    // beside it.
    return RunTime{local - std::int64_t{offset} * 60'000, offset};
}

}  // namespace pidterm
