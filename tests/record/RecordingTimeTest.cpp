// The time column: local time with milliseconds and the offset, read back to the same moment.

#include <gtest/gtest.h>

#include <string>

#include "RecordingTime.h"

namespace pidterm {
namespace {

// Checks the fixed-width time text in both directions: a moment in Unix milliseconds plus an
// offset in minutes becomes local time, and Parse must return both parts. The helper turns the raw
// buffer Format fills into a string. It passes the length explicitly, so no terminating NUL is
// needed.
std::string Format(RunTime time) {
    char text[RecordingTime::kLength];
    RecordingTime::Format(time, text);
    return {text, sizeof text};
}

TEST(RecordingTime, WritesLocalTimeWithItsOffset) {
    struct Row {
        RunTime time;
        const char* text;
    };
    // The first row is 13:05:09 UTC, and 60 minutes make it 14:05:09. Moments before 1970 need
    // rounding down: -1 ms is the last millisecond of 1969, not second 0 with a negative fraction.
    const Row rows[] = {
        {{1797167109000, 60}, "2026-12-13T14:05:09.000+01:00"},
        {{1797167109200, 0}, "2026-12-13T13:05:09.200+00:00"},
        {{1797167109999, -300}, "2026-12-13T08:05:09.999-05:00"},
        {{1797167109001, 330}, "2026-12-13T18:35:09.001+05:30"},
        {{1797206399999, 60}, "2026-12-14T00:59:59.999+01:00"},  // the offset crosses midnight
        {{1709164800000, 0}, "2024-02-29T00:00:00.000+00:00"},   // a leap day
        {{-1, 0}, "1969-12-31T23:59:59.999+00:00"},
        {{0, -720}, "1969-12-31T12:00:00.000-12:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Format(row.time), row.text);
        EXPECT_EQ(RecordingTime::Parse(row.text), row.time);
    }
}

TEST(RecordingTime, RefusesAnythingButTheExactForm) {
    // Lengths one short and one long, wrong separators, a letter among the digits, and each part
    // just past its range. 2026 is no leap year, so its 29 February is refused.
    const char* fields[] = {
        "",
        "2026-12-13T14:05:09.000+01:0",
        "2026-12-13T14:05:09.000+01:000",
        "2026-12-13 14:05:09.000+01:00",
        "2026-12-13T14:05:09,000+01:00",
        "2026-12-13T14:05:09.000Z00:00",
        "2026-13-13T14:05:09.000+01:00",
        "2026-02-29T14:05:09.000+01:00",
        "2026-12-00T14:05:09.000+01:00",
        "2026-12-13T24:05:09.000+01:00",
        "2026-12-13T14:60:09.000+01:00",
        "2026-12-13T14:05:60.000+01:00",
        "2026-12-13T14:05:09.000+24:00",
        "2026-12-13T14:05:09.0a0+01:00",
        "2026-12-13T14:05:09.000+01:60",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(RecordingTime::Parse(field).has_value());
    }
}

}  // namespace
}  // namespace pidterm
