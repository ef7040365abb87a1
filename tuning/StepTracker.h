#pragma once

#include <optional>

#include "LevelCrossing.h"
#include "StepReport.h"
#include "StepResponseSettings.h"
#include "TimeWindowStats.h"

namespace pidterm {

/// Follows one set point change's response sample by sample and keeps its report up to date.
/// O(1) amortised per sample: it keeps running figures, never the samples themselves (beyond the
/// steady-state window's).
class StepTracker {
public:
    /// The set point went from `from` to `to` at `seconds`, from sample `sample` on.
    /// `lastValue`: the value measured last before, if any.
    StepTracker(const StepResponseSettings& settings, std::size_t sample, double seconds,
                double from, double to, std::optional<double> lastValue);

    /// A value measured before the change after all (taken before the change's sample): the
    /// response starts from it while no sample of the response has come.
    void Before(double value);

    /// The next sample of the response, at `seconds` (not before the previous one's).
    void Add(double seconds, double value);

    /// Another change came at `seconds`: the report keeps what it had and says so.
    void End(double seconds);

    const StepReport& Report() const { return m_report; }

private:
    void Begin(double startValue);
    void TrackRise(double seconds, double value);
    void TrackPeak(double seconds, double value);
    void TrackSettling(double seconds, double value);
    double Progress(double value) const { return (value - m_start) / m_step; }

    StepResponseSettings m_settings;
    StepReport m_report;
    double m_start = 0;      // the start value
    double m_step = 0;       // new set point - start value
    double m_direction = 1;  // +1 for a step up, -1 for a step down
    double m_prevTime = 0;   // the previous sample (at first the change, at the start value)
    double m_prevValue = 0;
    std::optional<LevelCrossing> m_tenPercent;
    std::optional<LevelCrossing> m_ninetyPercent;
    double m_furthest = 0;              // beyond the new set point, in the step's direction
    std::optional<double> m_bandEntry;  // when the value last came into the band
    TimeWindowStats m_steady;
};

}  // namespace pidterm
