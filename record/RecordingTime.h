#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "RunEvent.h"

namespace pidterm {

/// A recording's `time` field: local ISO 8601 time with milliseconds and the UTC offset,
/// `2026-12-13T14:05:09.200+01:00`, always 29 characters (years 0 to 9999).
class RecordingTime {
public:
    static constexpr std::size_t kLength = 29;

    /// Writes `time` into the kLength characters at `out`; returns the end.
    static char* Format(RunTime time, char* out);

    /// The moment a field states; nothing unless it is exactly the form above with a real date
    /// and time of day (seconds below 60, offsets below 24 hours).
    static std::optional<RunTime> Parse(std::string_view field);
};

}  // namespace pidterm
