/*
 * Computes controller gains from an oven model by closed formulas, without state. The AMIGO and
 * Ziegler-Nichols formulas ignore a second lag, so it must be folded in beforehand; they also
 * divide by the dead time, which must be above 0.
 */
#include "TuningRules.h"

#include <algorithm>

namespace pidterm {

// Lags 100 and 20 with dead time 5 become lag 110 and dead time 15.
OvenModel FirstOrderEquivalent(const OvenModel& model, double leastDeadTime) {
    OvenModel one = model;
    one.lag = model.lag + model.secondLag / 2;
    one.deadTime = std::max(model.deadTime + model.secondLag / 2, leastDeadTime);
    one.secondLag = 0;
    return one;
}

ControllerGains SimcGains(const OvenModel& model, double closedLoopTime, bool derivative) {
    const double k = model.gain;
    const double t1 = model.lag;
    const double l = model.deadTime;
    const double kc = t1 / (k * (closedLoopTime + l));
    // Lag 100, dead time 5 and tc 5 give min(100, 40) = 40.
    const double ti = std::min(t1, 4 * (closedLoopTime + l));
    if (!derivative || !model.TwoLags()) return {kc, ti, 0};
    // Series form Kc (1 + 1/(Ti s)) (1 + Td s) with Td = T2, in parallel form.
    const double td = model.secondLag;
    // With ti 40 and td 20: gain 1.5 kc, integral time 60, derivative time 13.3.
    return {kc * (1 + td / ti), ti + td, ti * td / (ti + td)};
}

ControllerGains AmigoGains(const OvenModel& model, bool derivative) {
    const double k = model.gain;
    const double t = model.lag;
    const double l = model.deadTime;
    if (derivative) {
        return {(0.2 + 0.45 * t / l) / k, (0.4 * l + 0.8 * t) / (l + 0.1 * t) * l,
                0.5 * l * t / (0.3 * l + t)};
    }
    const double kc = (0.15 + (0.35 - l * t / ((l + t) * (l + t))) * t / l) / k;
    const double ti = 0.35 * l + 13 * l * t * t / (t * t + 12 * l * t + 7 * l * l);
    return {kc, ti, 0};
}

ControllerGains ZieglerNicholsGains(const OvenModel& model, bool derivative) {
    // Gain 2, dead time 5 and lag 100 give 0.1, so PI gets 9.
    const double a = model.gain * model.deadTime / model.lag;  // the tangent's drop, K L / T
    if (derivative) return {1.2 / a, 2 * model.deadTime, 0.5 * model.deadTime};
    return {0.9 / a, model.deadTime / 0.3, 0};
}

}  // namespace pidterm
