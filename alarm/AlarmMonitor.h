#pragma once

#include <array>
#include <optional>
#include <vector>

#include "AlarmKind.h"
#include "AlarmSettings.h"
#include "NoiseEstimate.h"
#include "StepReport.h"
#include "TimeWindowStats.h"
#include "WindowSlope.h"

namespace pidterm {

/// What one sample brings to the alarms.
struct AlarmSample {
    double time = 0;  ///< seconds on the run's clock
    double temperature = 0;
    /// The set point in force for the sample; nothing while the regulator's was not a number.
    std::optional<double> setPoint;
    /// The newest set point change's report (StepResponse::Current); null before the first.
    const StepReport* step = nullptr;
};

/// A change of one alarm, for the banner, the desktop and the recording's ALARM row.
struct AlarmChange {
    AlarmKind kind = AlarmKind::Above;
    AlarmChangeKind change = AlarmChangeKind::Raised;
    double time = 0;
    /// What the condition judged when it changed: the temperature (Above, Below, and the
    /// noise-filtered one for Away and NotReaching), the rate in degrees per minute (Rising,
    /// Falling), the seconds without a sample (NoSample), 0 (RecordingStopped). An
    /// acknowledgement carries the alarm's last value.
    double value = 0;

    bool operator==(const AlarmChange&) const = default;
};

/// Where an alarm stands. Latched until acknowledged: Active (red) while its condition holds,
/// Acknowledged (amber) once the operator has seen it while it still holds, Latched (red) when
/// its condition has gone without anyone acknowledging it; Off (not shown) once both have come.
enum class AlarmLevel { Off, Active, Acknowledged, Latched };

struct AlarmStatus {
    AlarmLevel level = AlarmLevel::Off;
    double since = 0;      ///< when it was raised last
    double clearedAt = 0;  ///< when its condition went (Latched)
    double value = 0;      ///< the value it was raised with, updated while it holds

    bool Shown() const { return level != AlarmLevel::Off; }
};

/// The alarm conditions, judged on every sample with the time passed in, so that a test drives
/// them with a fake clock and a reopened recording is judged exactly as the live run was. No
/// window, no thread, no clock of its own: O(1) amortised per sample, no allocation once warm.
///
/// - Above / Below: the sample beyond the limit; cleared once it is back inside by the
///   hysteresis (the noise's half width, at least 0.5 degree), so noise at the limit does not
///   raise and clear it on every sample.
/// - Away: the noise-filtered temperature (its mean over the last 2 s) more than the margin from
///   the set point for the time given, once the set point change's report said it settled (a
///   set point in force without a change: once the temperature came within the margin), so a
///   step's own rise never raises it. Cleared back within the margin.
/// - Rising / Falling: the least-squares slope of the last `window` seconds beyond the rate,
///   judged once the samples cover nine tenths of the window without a pause in sampling (a
///   pause starts the window again, so a run that moved while stopped raises nothing); cleared
///   below four fifths of the rate.
/// - NotReaching: the filtered temperature not within the margin of the set point the time
///   given after it was set (the change's time, or the first sample under it).
/// - NoSample: no sample for the time given while sampling runs (START and no STOP since; a lost
///   link kept is still sampling); judged by Check.
/// - RecordingStopped: the recorder said it stopped by itself.
///
/// A condition switched off goes Off at once.
class AlarmMonitor {
public:
    explicit AlarmMonitor(const AlarmSettings& settings = {});

    /// New figures: conditions switched off go Off (a Cleared change when they were raised); the
    /// others are judged by them from the next sample on.
    const std::vector<AlarmChange>& SetSettings(const AlarmSettings& settings, double now);
    const AlarmSettings& Settings() const { return m_settings; }

    /// One sample; the changes it made, in the order of AlarmKind.
    const std::vector<AlarmChange>& Sample(const AlarmSample& sample);

    /// The time has come to `now` with or without samples: NoSample. Call it at least once a
    /// second for the alarm to come on time.
    const std::vector<AlarmChange>& Check(double now);

    /// Sampling started or stopped at `now`; the graphs were cleared (the windows start again).
    void Started(double now);
    void Stopped();
    void Cleared();

    /// Whether the recording has stopped by itself, as the recorder says now.
    const std::vector<AlarmChange>& SetRecordingStopped(bool stopped, double now);

    /// The operator acknowledged every alarm shown: Active ones turn Acknowledged, Latched ones
    /// go Off.
    const std::vector<AlarmChange>& Acknowledge(double now);

    const AlarmStatus& Status(AlarmKind kind) const { return m_status[Index(kind)]; }
    /// Whether any alarm is shown.
    bool AnyShown() const;

private:
    void Judge(AlarmKind kind, bool raise, bool hold, double value, double now);
    void Follow(const AlarmSample& sample, double filtered);
    void JudgeLimits(const AlarmSample& sample);
    void JudgeSetPoint(const AlarmSample& sample, double filtered);
    void JudgeRate(double now);
    bool Raised(AlarmKind kind) const;
    void Restart();

    AlarmSettings m_settings;
    std::array<AlarmStatus, kAlarmKindCount> m_status{};
    std::vector<AlarmChange> m_changes;

    NoiseEstimate m_noise;
    TimeWindowStats m_mean;
    WindowSlope m_slope;
    std::optional<double> m_lastSample;
    bool m_sampling = false;
    double m_startedAt = 0;

    // The set point judged against, since when, and how far the temperature has come to it.
    std::optional<double> m_target;
    double m_targetSince = 0;
    std::optional<double> m_targetChange;  // the change's time when a report stands behind it
    bool m_reached = false;
    bool m_settled = false;
    std::optional<double> m_awaySince;
};

}  // namespace pidterm
