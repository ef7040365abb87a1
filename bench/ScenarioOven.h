#pragma once

#include <algorithm>

#include "Scenario.h"
#include "TuningRules.h"

namespace pidterm {

/// The scenario's true oven where its working temperature is (a changing gain and lag taken
/// there), as the first-order equivalent the rules take: the truth the benches hold the
/// session's figures to, from the simulator's own configuration, not from any fit.
inline OvenModel ScenarioOvenAtWork(const Scenario& s) {
    const ThermalPlantConfig& p = s.plant;
    const double x =
        std::clamp((s.params.setPoint - p.changeFrom) / (p.changeTo - p.changeFrom), 0.0, 1.0);
    OvenModel m;
    m.gain = p.gain * (1 + p.gainChange * x) / s.params.pwmResolution;
    m.lag = p.timeConstant * (1 + p.lagChange * x);
    m.secondLag = p.sensorLag;
    m.deadTime = p.deadTime;
    return FirstOrderEquivalent(m, 0.1);
}

}  // namespace pidterm
