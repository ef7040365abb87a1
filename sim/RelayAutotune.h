#pragma once

#include <string>
#include <vector>

#include "Scenario.h"
#include "TuningRules.h"

namespace pidterm {

/// A relay autotune as a regulator's firmware runs one: the output full below the working
/// temperature less the hysteresis and none above it plus the hysteresis, each reading taken at
/// the regulator's control period, until the newest `cycles` oscillations agree.
struct RelaySettings {
    double working = 60;      ///< degrees
    double hysteresis = 0.3;  ///< degrees either side: a few noise bands
    int cycles = 4;           ///< consistent cycles wanted
    int mostCycles = 12;      ///< the firmware gives up after these
    double agreement = 0.05;  ///< periods and amplitudes within this share of their mean
    double longestSeconds = 4 * 3600;
};

/// What the relay found.
struct RelayResult {
    bool found = false;
    std::string why;            ///< why not, when not found
    double ultimateGain = 0;    ///< Ku = 4 d / (π a), output counts per degree
    double ultimatePeriod = 0;  ///< Tu, seconds: the mean of the consistent cycles
    double amplitude = 0;       ///< a, degrees: half the readings' swing
    int cyclesRun = 0;
    double seconds = 0;  ///< from the relay's start to the end of its last cycle
    double hottest = 0;  ///< the oven's true temperature at its highest, degrees
};

/// Brings `scenario`'s oven to rest at `settings.working` under a PI loop of the bench's own
/// (the firmware's regulation before the tune), then runs the relay on its readings (noise,
/// spikes and sixteenths as the regulator reads them). The output's swing `d` is half of full
/// output (PWM_RES / 2): full and none.
RelayResult RunRelay(const Scenario& scenario, const RelaySettings& settings);

/// Ziegler and Nichols' classic PID from the ultimate gain and period: Kc = 0.6 Ku, Ti = Tu / 2,
/// Td = Tu / 8.
ControllerGains ZieglerNicholsUltimate(double ku, double tu);

/// The "no overshoot" variant: Kc = 0.2 Ku, Ti = Tu / 2, Td = Tu / 3.
ControllerGains NoOvershootUltimate(double ku, double tu);

}  // namespace pidterm
