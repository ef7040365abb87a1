#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "OvenModel.h"

namespace pidterm {

struct OvenFitOptions {
    /// The dead times tried run from 0 to this, in steps of the sample period.
    double maxDeadTime = 60;
};

/// How well the samples pin a model down: the standard errors of its parameters from the fit's
/// own covariance (the residual's mean square times the inverse of the Jacobian's Gram matrix at
/// the least squares, every parameter solved with them: the lag and the dead time too). They
/// take the residual as white noise; where it is not (a model that misses, or readings that
/// drift), they are the least the errors are.
struct FitUncertainty {
    double gain = 0;      ///< of K, as a share of it
    double lag = 0;       ///< of T (T and T2 scaled together), as a share of it
    double deadTime = 0;  ///< of L, seconds
};

/// One model fitted by least squares, with the root mean square of what it leaves, in degrees.
struct ModelFit {
    OvenModel model;
    double residual = 0;
    /// Empty where it could not be told (too few samples, a singular Jacobian).
    std::optional<FitUncertainty> uncertainty;
};

/// What the temperature's answer to the output says about the oven.
struct OvenFit {
    ModelFit firstOrder;
    /// Two lags in series, where they fit clearly better than one.
    std::optional<ModelFit> twoLags;
    /// The readings' own scatter (noise and resolution), degrees, from their second differences.
    double noise = 0;
    /// The periods whose output was not known, and whose mean output was fitted (those of later
    /// stretches, taken as held, not counted).
    std::size_t unknownOutputs = 0;
    /// Why the model does not explain the data (then no gains are to be given); empty when it does.
    std::string problem;

    bool Explains() const { return problem.empty(); }
    const ModelFit& Chosen() const { return twoLags ? *twoLags : firstOrder; }
};

/// Identifies the oven from the output it saw (counts, each held until the next sample) and the
/// temperature, both sampled every `period` seconds. For each dead time of the grid the lag is
/// searched and the gain, the ambient and the state the oven started in (unknown: what happened
/// before the samples) are solved by least squares; the dead time and lag with the least mean
/// square residual win. The output before the first sample is taken as the first sample's.
/// Samples marked in `bridged` (non-zero; none when empty) carry no reading, only a temperature
/// bridged across a pause in sampling: the model runs through them, but they are left out of
/// the least squares and the residual. Periods marked in `unknownOutput` had an output that is
/// not known (the held value is a guess): each run of them is taken as one even output, and
/// each of the first four stretches of them (runs within 0.5 s of each other joined) has that
/// output solved with the gain, as the lags' answer to an output of its own over it; later ones
/// are taken as held.
OvenFit FitOven(std::span<const double> output, std::span<const double> temperature, double period,
                const OvenFitOptions& options = {}, std::span<const std::uint8_t> bridged = {},
                std::span<const std::uint8_t> unknownOutput = {});

/// The readings' scatter: the root mean square of their second differences over sqrt(6), which a
/// smooth curve hardly touches.
double ReadingNoise(std::span<const double> values);

}  // namespace pidterm
