#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

#include "AlarmMonitor.h"
#include "AlarmSettings.h"
#include "Recording.h"
#include "SampleTimes.h"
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

/// The same on a reopened run whose seconds were let go once its timeline held them: each sample
/// is timed as `times` (the reopened run's timeline's, one per sample) gives it. `stop` is looked
/// at every few thousand samples: once it is requested, nothing is returned.
std::vector<RecordedAlarm> RecordingAlarms(const Recording& recording, const SampleTimes& times,
                                           const AlarmSettings& settings,
                                           const StepResponseSettings& band,
                                           std::stop_token stop = {});

/// "alarm: above 251.3", as the live run's marker says it; for a raised alarm.
std::string RecordedAlarmLabel(const RecordedAlarm& alarm);

/// One line of the alarms a run would have raised, for the operator (UTF-8): when, on the wall
/// clock of the run that began at `start`, what happened and the value judged:
/// "2026-12-13 14:05:16  raised  Temperature above 61 °C  (61.1)".
std::string RecordedAlarmLine(const RecordedAlarm& alarm, RunTime start,
                              const AlarmSettings& settings);

}  // namespace pidterm
