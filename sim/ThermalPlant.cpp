#include "ThermalPlant.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

ThermalPlant::ThermalPlant(const ThermalPlantConfig& config)
    : m_config(config),
      m_temperature(config.ambient),
      m_random(config.seed),
      m_noise(0.0, config.noiseSigma) {}

void ThermalPlant::Step(double duty, double dt) {
    const double target = m_config.ambient + m_config.fullPowerRise * std::clamp(duty, 0.0, 1.0);
    m_temperature = target + (m_temperature - target) * std::exp(-dt / m_config.timeConstant);
}

double ThermalPlant::Measure() {
    if (m_config.noiseSigma <= 0.0) {
        return m_temperature;
    }
    return m_temperature + m_noise(m_random);
}

}  // namespace pidterm
