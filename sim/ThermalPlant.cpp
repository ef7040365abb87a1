#include "ThermalPlant.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

namespace {

// K's or T's factor at `temperature`: 1 below changeFrom, 1 + change above changeTo, a straight
// line between.
double FactorAt(const ThermalPlantConfig& c, double change, double temperature) {
    if (change == 0.0) return 1.0;
    const double span = c.changeTo - c.changeFrom;
    const double x = span > 0.0 ? (temperature - c.changeFrom) / span : (temperature >= c.changeTo);
    return 1.0 + change * std::clamp(x, 0.0, 1.0);
}

// Where the oven settles under `duty`: θ = Ta + K(θ) u. K changes by a share of itself over tens
// of degrees, so the iteration contracts fast; a few dozen steps reach the last bits.
double SettledUnder(const ThermalPlantConfig& c, double duty) {
    double oven = c.ambient + c.gain * duty;
    for (int i = 0; i < 60 && c.gainChange != 0.0; ++i)
        oven = c.ambient + c.gain * FactorAt(c, c.gainChange, oven) * duty;
    return oven;
}

}  // namespace

double RestingDuty(const ThermalPlantConfig& c, double temperature) {
    const double gain = c.gain * FactorAt(c, c.gainChange, temperature);
    const double duty = gain != 0.0 ? (temperature - c.ambient) / gain : 0.0;
    return std::clamp(duty, c.heatOnly ? 0.0 : -1.0, 1.0);
}

ThermalPlant::ThermalPlant(const ThermalPlantConfig& config)
    : m_config(config),
      m_oven(SettledUnder(config, config.startDuty)),
      m_sensor(m_oven),
      m_ambient(config.ambient),
      m_input(config.startDuty),
      m_lastQueued(config.startDuty),
      m_random(config.seed) {
    ApplyDueChanges();
}

void ThermalPlant::Step(double duty, double dt) {
    const double lowest = m_config.heatOnly ? 0.0 : -1.0;
    duty = std::clamp(duty, lowest, 1.0);
    // Only changes are queued, so a long dead time costs no memory while the output holds.
    if (duty != m_lastQueued) {
        m_delay.push_back({m_time + m_config.deadTime, duty});
        m_lastQueued = duty;
    }
    ApplyDueChanges();
    AdvanceTo(m_time + dt);
}

void ThermalPlant::AdvanceTo(double until) {
    while (m_time < until) {
        double next = until;
        if (!m_delay.empty()) next = std::min(next, m_delay.front().at);
        if (m_nextDisturbance < m_config.disturbances.size()) {
            next = std::min(next, m_config.disturbances[m_nextDisturbance].at);
        }
        if (next > m_time) Evolve(next - m_time);
        m_time = next;
        ApplyDueChanges();
    }
}

void ThermalPlant::ApplyDueChanges() {
    while (!m_delay.empty() && m_delay.front().at <= m_time) {
        m_input = m_delay.front().duty;
        m_delay.pop_front();
    }
    const auto& events = m_config.disturbances;
    for (; m_nextDisturbance < events.size() && events[m_nextDisturbance].at <= m_time;
         ++m_nextDisturbance) {
        const Disturbance& d = events[m_nextDisturbance];
        (d.kind == Disturbance::Kind::Ambient ? m_ambient : m_door) = d.value;
    }
}

// K's or T's factor at the oven's temperature now.
double ThermalPlant::Factor(double change) const {
    return FactorAt(m_config, change, m_oven);
}

void ThermalPlant::Evolve(double h) {
    if (m_config.gainChange == 0.0 && m_config.lagChange == 0.0) {
        EvolveLinear(h, m_config.gain, m_config.timeConstant);
        return;
    }
    // K and T follow the temperature: held for short pieces, so the error stays far below the
    // sensor's resolution.
    const double longest = m_config.timeConstant * std::min(1.0, 1.0 + m_config.lagChange) / 50.0;
    const int pieces = std::max(1, static_cast<int>(std::ceil(h / longest)));
    for (int i = 0; i < pieces; ++i) {
        EvolveLinear(h / pieces, m_config.gain * Factor(m_config.gainChange),
                     m_config.timeConstant * Factor(m_config.lagChange));
    }
}

// The exact solution over `h` seconds of
//     T1 dθ/dt = Ta + K u - θ - g (θ - Ta)      (the oven)
//     T2 dθs/dt = θ - θs                         (the sensor; θs = θ without it)
// with u, Ta and g constant: θ tends to θ∞ = Ta + K u / (1 + g) at the rate a = (1 + g) / T1.
void ThermalPlant::EvolveLinear(double h, double gain, double timeConstant) {
    const double loss = 1.0 + m_door;
    const double a = loss / timeConstant;
    const double target = m_ambient + gain * m_input / loss;
    const double ea = std::exp(-a * h);
    const double oven0 = m_oven - target;
    m_oven = target + oven0 * ea;
    if (m_config.sensorLag <= 0.0) {
        m_sensor = m_oven;
        return;
    }
    const double b = 1.0 / m_config.sensorLag;
    const double eb = std::exp(-b * h);
    // With equal rates the two exponentials' difference over (b - a) becomes h e^(-bh).
    const double coupling = std::abs(b - a) > 1e-9 * b ? b * (ea - eb) / (b - a) : b * h * eb;
    m_sensor = target + (m_sensor - target) * eb + oven0 * coupling;
}

double ThermalPlant::Measure(double period) {
    double reading = m_sensor;
    if (m_config.noiseSigma > 0.0) reading += m_config.noiseSigma * m_random.Normal();
    if (m_config.spikeRate > 0.0 && m_random.Uniform() < m_config.spikeRate * period) {
        reading += m_random.Uniform() < 0.5 ? -m_config.spikeSize : m_config.spikeSize;
    }
    return reading;
}

}  // namespace pidterm
