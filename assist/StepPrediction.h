#pragma once

#include <optional>
#include <span>
#include <utility>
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
    double period = 0.2;    ///< the sampling period: the curve's and the report's step
    double duration = 600;  ///< seconds after the change
    /// The readings' noise (standard deviation, degrees, the resolution's share included) and
    /// their resolution (degrees; 0 for none). With noise the law acts on such readings, and
    /// the figures are what the oven itself then does: the report reads its own temperature.
    double noise = 0;
    double resolution = 0;
    /// Noisy runs whose figures' medians are given (each figure's own median).
    int realisations = 15;
    /// The regulator's own loop period, seconds: its law runs (and reads the oven) this often,
    /// faster than it is sampled; the simulator's reading of the regulator, 10 Hz. Stepped at the
    /// sample period instead, a loop tight on a fast oven (T 10 s) was predicted to overshoot
    /// half as much again and to settle a third later than it does.
    double loopPeriod = 0.1;
};

/// The predicted answer: the temperature every period from the change (the first value at it)
/// and its report, made by the same step-response code as the measured one.
struct Prediction {
    /// The noise-free run, to be drawn.
    std::vector<double> temperature;
    std::vector<double> output;
    /// Without noise, the noise-free run's report. With noise, the report of the oven's
    /// temperature in the runs whose law read noisy readings: that of the run whose settling
    /// time is the median, its rise time and overshoot replaced by the medians over the runs (an
    /// overshoot that most runs do not show is none). The measured step's report, read from
    /// the readings, settles later than this where the noise nears the band.
    StepReport report;
    /// The noise-free run's report.
    StepReport noiseFree;
    /// As `report`, read from the noisy readings one a sample, as the report of a sampled run
    /// reads them: what a step tried on the oven and measured by its readings is held against.
    /// The noise-free run's report without noise.
    StepReport asRead;
    /// The oven's temperature in the noisy run whose settling, as read, is `asRead`'s (the
    /// noise-free run's without noise): near the range's edge the readings' noise switches the
    /// regulator between full output and its law, and the noise-free run is not what it does.
    std::vector<double> typicalTemperature;
    /// Each noisy run's settling time, and its settling against the band a fifth narrower and a
    /// fifth wider, ascending (seconds; infinity where it did not settle): where they disagree,
    /// a peak grazes the band, and whether the oven settles at once or after another pass is
    /// more than the model can tell.
    std::vector<double> noisySettling;
    /// Each noisy run's settling time as its readings show it (`asRead`'s rule), ascending
    /// (seconds; infinity where they did not settle): a tail that hugs the band's edge is left
    /// by a reading now and then, early in one run and late in another.
    std::vector<double> readSettling;
};

/// Runs `model` under the regulator's law with `settings` (gains, limits, range, full output):
/// P, D and the output clamped, the integral clamped and cleared outside the range, where the
/// output is full or none. Deterministic: the noisy runs draw from fixed seeds.
Prediction PredictStep(const OvenModel& model, const RegulatorSettings& settings,
                       const LawScales& scales, const PredictedStep& step,
                       const StepResponseSettings& band = {});

/// Where the noisy runs settle in two clusters, not about one time: the fastest and the slowest
/// of the middle eight tenths of `prediction.noisySettling` more than a factor of two apart (a
/// peak at the band's edge, or the regulation range's edge crossed or not as the readings'
/// noise falls): those two times. Nothing where the runs agree (or are too few to tell).
std::optional<std::pair<double, double>> SettlingSpread(const Prediction& prediction);

/// The readings' resolution: the least difference between two of them (degrees; 0 with fewer
/// than two different ones).
double ReadingResolution(std::span<const double> readings);

}  // namespace pidterm
