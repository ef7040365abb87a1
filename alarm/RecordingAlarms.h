#pragma once

#include <cstddef>
#include <vector>

#include "AlarmMonitor.h"
#include "AlarmSettings.h"
#include "Recording.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// An alarm change at its place in a recorded run.
struct RecordedAlarm {
    /// The sample it came with (raised or cleared by that sample), or the first sample after
    /// the silence that raised NoSample.
    std::size_t position = 0;
    AlarmChange change;

    bool operator==(const RecordedAlarm&) const = default;
};

/// The alarms `settings` would have raised and cleared on a recorded run: its samples and events
/// played, in file order and on its recorded seconds, through the timeline the live run had
/// (set points, step reports) and the same AlarmMonitor, so an operator can try limits on last
/// week's runs. Nobody acknowledges them. The recording stopped by itself cannot be seen in its
/// own file and is never raised. The ALARM rows the file holds are left aside.
std::vector<RecordedAlarm> RecordingAlarms(const Recording& recording,
                                           const AlarmSettings& settings,
                                           const StepResponseSettings& band = {});

}  // namespace pidterm
