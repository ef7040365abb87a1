/*
 * Measures an oven's ultimate gain and period by making it oscillate. The oven is first brought to
 * rest at the working temperature, then a relay switches full output on and off around it. Each
 * switch-on closes a cycle, giving one period and one amplitude, until the newest ones agree or
 * the cycles or the time run out. The tuning rules at the end turn the two results into controller
 * settings.
 */
#include "RelayAutotune.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ThermalPlant.h"

namespace pidterm {

namespace {

constexpr double kControlPeriod = 0.1;  // the regulator's loop, seconds

// The reading as the regulator takes it: the sensor with its noise, in sixteenths.
double Reading(ThermalPlant& plant) {
    return std::round(plant.Measure(kControlPeriod) * 16) / 16;
}

// The bench's PI to the working temperature (SIMC on the true oven, tc = T: gentle), run until
// the oven has rested there for a while.
void WarmUp(ThermalPlant& plant, const ThermalPlantConfig& c, double working) {
    const double lags = c.timeConstant + c.sensorLag;
    const double kc = lags / (c.gain * (lags + 2 * c.deadTime));  // duty per degree
    const double ti = std::min(lags, 4 * (lags + c.deadTime));
    // Starts at the duty that holds the working temperature: 60 degrees over an ambient of 20 with
    // a gain of 200 needs 0.2.
    double integral = (working - c.ambient) / c.gain;
    const double until = 20 * (lags + c.deadTime) + 300;
    while (plant.Time() < until) {
        const double e = working - plant.Temperature();
        integral = std::clamp(integral + kc * e * kControlPeriod / ti, 0.0, 1.0);
        plant.Step(std::clamp(kc * e + integral, 0.0, 1.0), kControlPeriod);
    }
}

// True when each of the newest `n` values lies within `share` of their mean, so 95 to 105 for a
// mean of 100 and 0.05. The length test also covers Mean, which has none and is called only after
// this succeeds.
bool Agree(const std::vector<double>& v, std::size_t n, double share) {
    if (v.size() < n) return false;
    double mean = 0;
    for (std::size_t i = v.size() - n; i < v.size(); ++i)
        mean += v[i] / static_cast<double>(n);
    for (std::size_t i = v.size() - n; i < v.size(); ++i)
        if (std::fabs(v[i] - mean) > share * mean) return false;
    return true;
}

double Mean(const std::vector<double>& v, std::size_t n) {
    double sum = 0;
    for (std::size_t i = v.size() - n; i < v.size(); ++i)
        sum += v[i];
    return sum / static_cast<double>(n);
}

}  // namespace

RelayResult RunRelay(const Scenario& scenario, const RelaySettings& s) {
    ThermalPlant plant(scenario.plant);
    WarmUp(plant, scenario.plant, s.working);
    RelayResult r;
    const double start = plant.Time();
    bool on = false;
    double high = -1e9, low = 1e9, lastOn = -1;
    std::vector<double> periods, amplitudes;
    const std::size_t wanted = static_cast<std::size_t>(s.cycles);
    while (plant.Time() - start < s.longestSeconds) {
        const double reading = Reading(plant);
        high = std::max(high, reading);
        low = std::min(low, reading);
        r.hottest = std::max(r.hottest, plant.OvenTemperature());
        // Between the two thresholds the output stays as it is. For 60 and 0.3, readings in
        // sixteenths switch it on at 59.6875 and off at 60.3125.
        if (!on && reading < s.working - s.hysteresis) {
            on = true;
            const double now = plant.Time();
            // A cycle ends where the next begins: the output switched on again.
            if (lastOn >= 0) {
                periods.push_back(now - lastOn);
                amplitudes.push_back((high - low) / 2);
                ++r.cyclesRun;
            }
            lastOn = now;
            // The extremes start afresh at each switch-on, so an amplitude covers its own cycle
            // only.
            high = -1e9;
            low = 1e9;
            // The first cycle starts from rest and is left out.
            if (periods.size() > wanted && Agree(periods, wanted, s.agreement) &&
                Agree(amplitudes, wanted, s.agreement)) {
                r.found = true;
                r.ultimatePeriod = Mean(periods, wanted);
                r.amplitude = Mean(amplitudes, wanted);
                const double d = scenario.params.pwmResolution / 2.0;
                // With PWM_RES 1000 and an amplitude of 2 degrees, d is 500 and the gain about 318
                // counts per degree.
                r.ultimateGain = 4 * d / (std::numbers::pi * r.amplitude);
                r.seconds = now - start;
                return r;
            }
            // One more than mostCycles, as the first cycle does not count.
            if (r.cyclesRun >= s.mostCycles + 1) break;
        } else if (on && reading > s.working + s.hysteresis) {
            on = false;
        }
        plant.Step(on ? 1.0 : 0.0, kControlPeriod);
    }
    r.seconds = plant.Time() - start;
    r.why = r.cyclesRun > s.mostCycles ? "no consistent cycles" : "the time ran out";
    return r;
}

ControllerGains ZieglerNicholsUltimate(double ku, double tu) {
    return {0.6 * ku, tu / 2, tu / 8};
}

// For a gain of 10 and a period of 80 this gives 2, 40 and 26.7, where the classic rule gives 6,
// 40 and 10.
ControllerGains NoOvershootUltimate(double ku, double tu) {
    return {0.2 * ku, tu / 2, tu / 3};
}

}  // namespace pidterm
