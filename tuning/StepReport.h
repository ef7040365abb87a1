#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "TimeWindowStats.h"

namespace pidterm {

/// How the measured value answered one set point change. Times are real seconds from the change;
/// values are in the measured value's units (degrees).
///
/// The response is taken from the start value (the value measured when the set point changed)
/// to the new set point; that difference is the response's step, and its percentages and levels
/// refer to it. (The set point's own step, `setPointTo - setPointFrom`, is the same when the value
/// sat at the old set point.)
struct StepReport {
    enum class End {
        Running,     // the newest change: updated with each sample
        NextChange,  // another change came; the figures are those it had reached by then
    };

    std::size_t changeSample = 0;  // the first sample taken under the new set point
    double changeTime = 0;
    double setPointFrom = 0;
    double setPointTo = 0;
    /// The last value measured before the change (the first after it when none came before);
    /// nothing until a sample has come. The figures below need it.
    std::optional<double> startValue;
    /// Half the width of the settling band around the new set point.
    double band = 0;

    /// Half the width that holds nearly all the noise on the samples: three standard deviations,
    /// estimated from the samples of the response (see NoiseEstimate); 0 without noise or before
    /// a few samples have come.
    double noise = 0;

    /// From reaching 10 % of the step to reaching 90 %; nothing until both are reached, or when
    /// the step is 0.
    std::optional<double> riseTime;
    /// The longest time between the two samples a 10 % or 90 % crossing was read between (the
    /// change counts as a sample of the start value). A set point changes only while sampling is
    /// stopped, so the first crossing often falls in the pause before the next START, and the
    /// rise time is then an estimate across it.
    double riseGap = 0;
    /// How far the value went beyond the new set point, in the step's direction, at its furthest;
    /// nothing while that stays within the noise: unless the value (its mean over the smoothing
    /// window) went beyond the set point by more than `noise` and then came back by more than
    /// `noise`. A value that only sits beside the set point shows in the steady-state error.
    /// `overshootPercent` is that of the step (nothing when the step is 0).
    std::optional<double> overshoot;
    std::optional<double> overshootPercent;
    /// When the value was furthest beyond the new set point: the furthest sample, which a later
    /// one replaces only by going further by more than the noise once the value has come back
    /// from it. Nothing without overshoot. `peakGap`: the longest pause in sampling before it.
    std::optional<double> peakTime;
    double peakGap = 0;
    /// When the value last came into the band, once it has stayed there for the settling hold of
    /// sampled time (a pause in sampling never counts); nothing while it has not settled.
    /// Judged on the mean over the last `smoothing` seconds (`onMean`) where the noise is wider
    /// than the band, else on the samples. `settlingGap`: the longest pause in sampling it was
    /// read across.
    std::optional<double> settlingTime;
    double settlingGap = 0;
    bool onMean = false;
    double smoothing = 0;
    bool inBand = false;
    /// The error (new set point - value) over the last seconds of the response; nothing before the
    /// first sample.
    std::optional<TimeWindowStats::Figures> steadyState;

    /// From the change to the newest sample, or to the next change once ended by it.
    double elapsed = 0;
    std::size_t samples = 0;
    End end = End::Running;

    double SetPointStep() const { return setPointTo - setPointFrom; }
    /// The response's step: new set point - start value; 0 without a start value.
    double Step() const { return startValue ? setPointTo - *startValue : 0; }
    /// A step no wider than the band or the noise: the response cannot be told from the noise
    /// and the figures would mean nothing.
    bool TooSmall() const {
        const double size = Step() < 0 ? -Step() : Step();
        return startValue && (size <= band || size <= noise);
    }
};

/// Two samples further apart than this (seconds) have a pause in sampling between them: a figure
/// read across one says so.
inline constexpr double kUnsampledGap = 1.0;

/// The report as lines of text for the clipboard or a file, numbers with '.' in any locale.
std::string StepReportText(const StepReport& report);

/// The figures of the report in short lines (UTF-8) for a box beside the graph, after its line
/// naming the step: the rise, overshoot, peak, settling and steady-state error, or why there
/// are none.
std::vector<std::string> StepReportLines(const StepReport& report);

}  // namespace pidterm
