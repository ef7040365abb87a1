#pragma once

#include <string>

#include "OvenModel.h"

namespace pidterm {

/// A PID controller in parallel form, u = Kc (e + 1/Ti int e dt + Td de/dt).
struct ControllerGains {
    double kc = 0;  ///< output counts per degree
    double ti = 0;  ///< seconds
    double td = 0;  ///< seconds; 0 for PI
};

/// A model with one lag for the rules made for one: two lags by the half rule (half the second
/// lag goes to the first, half to the dead time). The dead time is at least `leastDeadTime`.
OvenModel FirstOrderEquivalent(const OvenModel& model, double leastDeadTime);

/// SIMC: Kc = T / (K (tc + L)), Ti = min(T, 4 (tc + L)); with two lags and `derivative`, Td = T2
/// in series form (given here in parallel form). `closedLoopTime` is tc, L by default.
ControllerGains SimcGains(const OvenModel& model, double closedLoopTime, bool derivative);

/// AMIGO (approximate M-constrained integral gain optimisation) for a first-order model.
ControllerGains AmigoGains(const OvenModel& model, bool derivative);

/// Ziegler and Nichols' step-response (reaction curve) rules for a first-order model.
ControllerGains ZieglerNicholsGains(const OvenModel& model, bool derivative);

}  // namespace pidterm
