#pragma once

#include <optional>

#include "BandSettling.h"
#include "LevelCrossing.h"
#include "NoiseEstimate.h"
#include "StepReport.h"
#include "StepResponseSettings.h"
#include "TimeWindowStats.h"

namespace pidterm {

/// Follows one set point change's response sample by sample and keeps its report up to date.
/// O(1) amortised per sample: it keeps running figures, never the samples themselves (beyond the
/// windows of the steady state, the noise and the smoothing).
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
    void TrackMean(double seconds, double value);
    void Publish();
    double Progress(double value) const { return (value - m_start) / m_step; }
    double Beyond(double value) const { return m_direction * (value - m_report.setPointTo); }

    StepResponseSettings m_settings;
    StepReport m_report;
    double m_start = 0;      // the start value
    double m_step = 0;       // new set point - start value
    double m_direction = 1;  // +1 for a step up, -1 for a step down
    double m_prevTime = 0;   // the previous sample (at first the change, at the start value)
    double m_prevValue = 0;
    double m_unsampled = 0;  // the longest pause in sampling so far
    std::optional<LevelCrossing> m_tenPercent;
    std::optional<LevelCrossing> m_ninetyPercent;
    NoiseEstimate m_noise;
    // The furthest sample beyond the set point, and whether the value has come back from it.
    std::optional<double> m_furthest;
    bool m_cameBack = false;
    double m_peakTime = 0;
    double m_peakGap = 0;
    // The mean over the smoothing window, from the last pause in sampling on; its furthest
    // excursion beyond the set point and the least one since.
    TimeWindowStats m_short;
    std::optional<double> m_meanFurthest;
    double m_meanSince = 0;
    BandSettling m_onSamples;
    BandSettling m_onMean;
    TimeWindowStats m_steady;
};

}  // namespace pidterm
