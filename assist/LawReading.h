#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "RunSamples.h"

namespace pidterm {

/// The largest relative standard error of a constituent's scale for its law to be used.
inline constexpr double kMostLawScaleError = 0.03;

/// The largest the integral's scale may be off where the suggested Intl_Gain is so coarse that its
/// field's step moves it further (TuningAssistant: rows held to their field).
inline constexpr double kMostCoarseLawScaleError = 0.10;

/// How one reported constituent follows its law: constituent = scale x gain field x regressor.
struct LawFit {
    double scale = 0;         ///< per unit of the gain field
    double scaleError = 0;    ///< its standard error, relative (0.01: 1 %)
    double rSquared = 0;      ///< share of the constituent's variation the law explains
    double residual = 0;      ///< root mean square of what it leaves, in counts
    std::size_t samples = 0;  ///< the samples (or pairs) it was read from
    std::string problem;      ///< why it is not to be used; empty when it is
    /// The law holds but its scale is known only within kMostCoarseLawScaleError: usable where
    /// the gain's own field step is coarser than that.
    bool coarseScale = false;

    bool Usable() const { return problem.empty(); }
};

/// The regulator's law as read from a run: P = sP PG e where P is inside its limit, the change of
/// I = sI IG e dt inside the range and the limit (over spans of up to 25 samples, so that the
/// whole-count rounding averages out, and judged by its scale's uncertainty alone), D = sD DG
/// de/dt inside its limit; e = set point -
/// temperature, t in seconds. The output the oven saw is taken as the sum P + I + D clamped to
/// 0..PWM_RES inside the regulation range, fully on below it and off above it.
struct LawReading {
    LawFit proportional;
    LawFit integral;
    LawFit differential;
    /// Where the run contradicts the assumed reading of the output; empty when nothing does.
    std::string contradiction;
    /// The output is full or none outside the regulation range; false where the run
    /// contradicts that (the integral ran outside it), and then P + I + D clamped everywhere.
    bool rangeLaw = true;
};

/// Reads the law from every sample of `run` (its settings may change along it).
LawReading ReadLaw(const RunSamples& run);

/// The output the oven saw at sample `k`, by the law's reading of the constituents (`rangeLaw`:
/// full or none outside the regulation range).
double OutputAt(const RunSamples& run, std::size_t k, bool rangeLaw = true);

/// Whether `error` lies within 3 `noise` of the regulation range's edge (`range`).
bool NearRangeEdge(double error, double range, double noise);

/// Whether the output between samples `k` and `k + 1` is not known under the range law: the
/// regulator's loop runs faster than the samples, and where the error lies within 3 `noise` of
/// the regulation range's edge it switches between full output (the integral cleared) and its
/// law from one loop to the next, so that neither sample's output held says what the oven saw.
/// So too where the samples themselves show a switch between them: both inside the range, and
/// the integral cleared from one to the other (it is cleared only outside).
bool EdgeOfRange(const RunSamples& run, std::size_t k, double noise);

}  // namespace pidterm
