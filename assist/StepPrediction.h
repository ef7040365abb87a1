#pragma once

#include <vector>

#include "OvenModel.h"
#include "RunSamples.h"
#include "StepReport.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// The law's scales (LawReading): constituent per unit of its gain field and of its regressor.
struct LawScales {
    double proportional = 1;
    double integral = 1;
    double differential = 1;
};

/// A set point change to simulate.
struct PredictedStep {
    double from = 0;
    double to = 0;
    double startValue =
        0;  ///< the oven rests here, the integral holding its output, until the change
    double period = 0.2;    ///< the regulator's step and the sampling period
    double duration = 600;  ///< seconds after the change
};

/// The predicted answer: the temperature every period from the change (the first value at it)
/// and its report, made by the same step-response code as the measured one.
struct Prediction {
    std::vector<double> temperature;
    std::vector<double> output;
    StepReport report;
};

/// Runs `model` under the regulator's law with `settings` (gains, limits, range, full output):
/// P, D and the output clamped, the integral clamped and cleared outside the range, where the
/// output is full or none.
Prediction PredictStep(const OvenModel& model, const RegulatorSettings& settings,
                       const LawScales& scales, const PredictedStep& step,
                       const StepResponseSettings& band = {});

}  // namespace pidterm
