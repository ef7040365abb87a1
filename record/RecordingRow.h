#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "RunEvent.h"
#include "RunRecorder.h"

namespace pidterm {

/// The lines of a recording, a CSV file in plain ASCII with `\n` line ends:
///
///     time,seconds,sample,temperature,proportional,integral,differential,set_point,regulation_range,event
///     2026-12-13T14:05:09.000+01:00,,,,,,,,,START
///     2026-12-13T14:05:09.182+01:00,0.182,0,21.5,1000,0,0,60,10,
///
/// A sample's row: `time` is the local time the answer was complete (RecordingTime), `seconds`
/// the time since the recording began, in milliseconds written as seconds with three decimals,
/// `sample` the graphs' X, the four values in the shortest text that reads back as the same
/// double with `.` before decimals whatever the locale, the set point and range as the texts the
/// regulator last reported (RecordingText), and an empty event. An event's row has only the time
/// and the event (RecordingText).
class RecordingRow {
public:
    static constexpr std::string_view kHeader =
        "time,seconds,sample,temperature,proportional,integral,differential,set_point,"
        "regulation_range,event\n";
    static constexpr std::size_t kFields = 10;

    /// Appends a sample's row. `setPoint` and `range` are already encoded.
    static void AppendSample(std::string& out, RunTime time, std::int64_t millisSinceStart,
                             const RecordedSample& sample, std::string_view setPoint,
                             std::string_view range);

    /// Appends an event's row; `event` is the event column (RecordingText::FormatEvent).
    static void AppendEvent(std::string& out, RunTime time, std::string_view event);
};

}  // namespace pidterm
