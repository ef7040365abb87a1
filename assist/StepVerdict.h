#pragma once

#include <string>

#include "LawReading.h"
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

}  // namespace pidterm
