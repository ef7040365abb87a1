#include "StepVerdict.h"

#include "FigureText.h"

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

}  // namespace pidterm
