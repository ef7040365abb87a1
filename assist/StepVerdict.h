#pragma once

#include <optional>
#include <string>

#include "LawReading.h"
#include "StepPrediction.h"
#include "TuningAnalysis.h"

namespace pidterm {

// Why an identified step gives no gains, each as the reason AnalyseStep refuses with; empty
// where the step passes.

/// The proportional or the integral constituent does not follow its law: no gains without
/// its scale.
std::string LawProblem(const LawReading& law);

/// The step was recorded for less than the rise its own model needs to be told, 2 (T + T2) + L
/// after the change (`analysis.measured` on `analysis.period`): a short one reads the lag and
/// the gain short.
std::string TooShortVerdict(const TuningAnalysis& analysis);

/// The set point lies beyond what full output holds by the model (ambient + K PWM_RES), or below
/// the ambient: no gains bring the oven there.
std::string OutOfReachVerdict(const TuningAnalysis& analysis);

/// Where the oven was still moving before the change (over the lag's span before it, at most 120 s,
/// the readings spread by more than the settling band beside their noise), a note saying so: the
/// predictions start from rest where the step started, and the measured step did not. Empty
/// where it was at rest.
std::string AwayFromRestNote(const RunSamples& run, const StepSpan& step, const OvenModel& model,
                             const StepResponseSettings& band);

/// The measured step against the model's own prediction of it under the gains in force at the
/// change: where the fit holds, it reproduces the step it was fitted to, closed loop.
struct Reproduction {
    double measuredOvershoot = 0;   ///< percent of the step; 0 where none shows
    double predictedOvershoot = 0;  ///< as read from noisy readings, as the measured one is
    std::optional<double> measuredSettling;
    std::optional<double> predictedSettling;
    /// The integral of |set point - temperature| over the rise, degree seconds: from the first
    /// measured sample to the later of the two settling times (the whole span where neither
    /// settled).
    double measuredIae = 0;
    double predictedIae = 0;
    /// What disagrees, with the numbers; empty where the model reproduces the step.
    std::string problem;
};

/// Bounds: the overshoot within 2 points or a fifth of the larger, the settling time and the IAE
/// within 25 % (a sample period and a tenth of the settling band's worth of IAE allowed beside).
Reproduction ReproductionOf(const TuningAnalysis& analysis, const Prediction& inForce);

}  // namespace pidterm
