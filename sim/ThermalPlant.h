#pragma once

#include <random>

namespace pidterm {

/// The physical constants of the simulated oven.
struct ThermalPlantConfig {
    double ambient = 22.0;         ///< degrees C the oven starts at and loses heat to
    double timeConstant = 60.0;    ///< seconds for 63 % of a step in heater power
    double fullPowerRise = 120.0;  ///< degrees above ambient that 100 % duty holds in the end
    double noiseSigma = 0.05;      ///< standard deviation of the sensor's noise, degrees
    unsigned seed = 1;             ///< noise seed: the same seed gives the same run
};

/// A first-order thermal plant: one heat capacity, heated in proportion to the PWM duty and
/// losing heat to the ambient in proportion to the difference, read by a slightly noisy sensor.
class ThermalPlant {
public:
    explicit ThermalPlant(const ThermalPlantConfig& config = {});

    /// Holds `duty` (clamped to 0..1) for `dt` seconds. Exact for a constant duty, so the result
    /// does not depend on the step size.
    void Step(double duty, double dt);

    /// The true temperature, degrees C.
    double Temperature() const { return m_temperature; }

    /// One sensor reading: the true temperature plus noise.
    double Measure();

private:
    ThermalPlantConfig m_config;
    double m_temperature;
    std::mt19937 m_random;
    std::normal_distribution<double> m_noise;
};

}  // namespace pidterm
