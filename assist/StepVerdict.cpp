#include "StepVerdict.h"

#include <algorithm>
#include <cmath>

#include "FigureText.h"
#include "OvenFit.h"

namespace pidterm {

std::string LawProblem(const LawReading& law) {
    if (!law.proportional.Usable())
        return "the proportional constituent " + law.proportional.problem;
    if (!law.integral.Usable()) return "the integral constituent " + law.integral.problem;
    return {};
}

// A step that did not last the rise the model needs to be told (2 T + L, the lags of two
// together): a short one reads the lag and the gain short, and gains from them would be wrong.
std::string TooShortVerdict(const TuningAnalysis& a) {
    const OvenModel& m = a.fit.Chosen().model;
    const double needed = 2 * (m.lag + m.secondLag) + m.deadTime;
    const double recorded = a.period * static_cast<double>(a.measured.size());
    if (recorded >= needed) return {};
    return "the step is too short: " + FixedText(recorded, 1) +
           " s recorded after the change, where this oven needs at least 2 T + L = " +
           FixedText(needed, 1) + " s to be read";
}

// A set point the oven does not reach at full output (or, heat only, cools below ambient for):
// no gains bring it there, and every prediction would be "not settled".
std::string OutOfReachVerdict(const TuningAnalysis& a) {
    const OvenModel& m = a.fit.Chosen().model;
    const double highest = m.ambient + m.gain * a.settings.fullOutput;
    if (a.step.to > highest)
        return "the set point " + FixedText(a.step.to, 2) +
               " is beyond what full output reaches (about " + FixedText(highest, 1) + " degrees)";
    if (a.step.to < m.ambient)
        return "the set point " + FixedText(a.step.to, 2) + " is below the ambient (about " +
               FixedText(m.ambient, 1) + " degrees), which the oven does not cool below";
    return {};
}

// The oven's state at the change is solved by the fit, but the predictions start from rest: a
// step that began while the oven still swung from the one before (a slow oven under a coarse
// integral rings for many minutes) gives a measured step the predictions do not describe.
std::string AwayFromRestNote(const RunSamples& run, const StepSpan& step, const OvenModel& model,
                             const StepResponseSettings& band) {
    constexpr double kLongestLook = 120;
    if (step.change == 0) return {};
    const std::size_t last = step.change - 1;
    const double since = run.seconds[last] - std::min(kLongestLook, model.lag);
    std::size_t first = last;
    while (first > 0 && run.seconds[first - 1] >= since &&
           run.setPoint[first - 1] == run.setPoint[last])
        --first;
    if (last - first < 10) return {};
    const std::span<const double> before =
        std::span(run.temperature).subspan(first, last + 1 - first);
    const auto [low, high] = std::minmax_element(before.begin(), before.end());
    const double width =
        std::max(band.bandFraction * std::abs(step.to - step.from), band.bandMinimum);
    const double spread = *high - *low - 6 * ReadingNoise(before);
    if (spread <= width) return {};
    return "The oven was not at rest before the change: its readings spread over " +
           FixedText(*high - *low, 1) + " degrees in the " +
           FixedText(run.seconds[last] - run.seconds[first], 0) +
           " s before it. The predictions start from rest at " + FixedText(before.back(), 1) +
           " degrees; the measured step, and the check of the model against it, did not.";
}

namespace {

constexpr double kOvershootPoints = 2;
constexpr double kShare = 0.25;

constexpr double kOvershootShare = 0.2;

// The integral of |to - value| over `values` (one every `period` seconds, the first at `start`)
// from `from` to `until` seconds, each value taken over the period that follows it.
double Iae(const std::vector<double>& values, double start, double from, double until, double to,
           double period) {
    double sum = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double t = start + period * static_cast<double>(k);
        if (t >= from - 1e-9 && t < until) sum += std::abs(to - values[k]);
    }
    return sum * period;
}

std::string SettlingText(const std::optional<double>& s) {
    return s ? FixedText(*s, 1) + " s" : std::string("not settled");
}

}  // namespace

// The gains in force gave the measured step; the model, under the same law and gains, should
// give it too. Where it does not, the fit matched the recorded output to the temperature but not
// the loop (an output that changed between samples, read as held, fits a wrong lag just as
// well), and its predictions of other gains are not to be trusted either.
Reproduction ReproductionOf(const TuningAnalysis& a, const Prediction& inForce) {
    Reproduction r;
    const StepReport& measured = a.measuredReport;
    const StepReport& predicted = inForce.asRead;
    r.measuredOvershoot = measured.overshootPercent.value_or(0);
    r.predictedOvershoot = predicted.overshootPercent.value_or(0);
    r.measuredSettling = measured.settlingTime;
    r.predictedSettling = predicted.settlingTime;
    // Both from the measured samples' start: the pause the change fell in has none.
    const double from = a.measuredStart;
    double until = from + a.period * static_cast<double>(a.measured.size());
    if (r.measuredSettling || r.predictedSettling)
        until = std::max(r.measuredSettling.value_or(0), r.predictedSettling.value_or(0));
    r.measuredIae = Iae(a.measured, from, from, until, a.step.to, a.period);
    r.predictedIae = Iae(inForce.typicalTemperature, 0, from, until, a.step.to, a.period);

    std::vector<std::string> misses;
    if (std::abs(r.measuredOvershoot - r.predictedOvershoot) >
        std::max(kOvershootPoints,
                 kOvershootShare * std::max(r.measuredOvershoot, r.predictedOvershoot)))
        misses.push_back("overshoot " + FixedText(r.measuredOvershoot, 1) + " % measured, " +
                         FixedText(r.predictedOvershoot, 1) + " % predicted");
    const bool settlingMiss =
        r.measuredSettling && r.predictedSettling
            ? std::abs(*r.measuredSettling - *r.predictedSettling) >
                  kShare * std::max(*r.measuredSettling, *r.predictedSettling) + a.period
            : r.measuredSettling.has_value() != r.predictedSettling.has_value();
    if (settlingMiss)
        misses.push_back("settling " + SettlingText(r.measuredSettling) + " measured, " +
                         SettlingText(r.predictedSettling) + " predicted");
    const double allowance = 0.1 * measured.band * until;
    if (std::abs(r.measuredIae - r.predictedIae) >
        kShare * std::max(r.measuredIae, r.predictedIae) + allowance)
        misses.push_back("IAE " + FixedText(r.measuredIae, 0) + " measured, " +
                         FixedText(r.predictedIae, 0) + " predicted (degree seconds)");
    for (std::size_t k = 0; k < misses.size(); ++k)
        r.problem += (k == 0 ? "" : "; ") + misses[k];
    if (!r.problem.empty())
        r.problem = "the model does not reproduce the measured step under the gains in force (" +
                    r.problem + ")";
    return r;
}

}  // namespace pidterm
