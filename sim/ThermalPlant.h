#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "SimRandom.h"

namespace pidterm {

/// Something done to the oven from outside at a given simulated time.
struct Disturbance {
    enum class Kind {
        Ambient,  ///< the room's temperature steps to `value`, degrees C
        Door,     ///< the door opens (`value` > 0) or closes (0): the oven then loses (1 + value)
                  ///< times the heat it loses closed
    };
    double at = 0.0;  ///< seconds since switch-on
    Kind kind = Kind::Ambient;
    double value = 0.0;

    bool operator==(const Disturbance&) const = default;
};

/// The physical constants of the simulated oven and its sensor. The equations are in
/// docs/ARCHITECTURE.md (regulator-sim, plant models).
struct ThermalPlantConfig {
    double ambient = 22.0;       ///< degrees C the oven starts at and loses heat to
    double timeConstant = 60.0;  ///< T (T1): seconds for 63 % of a step in heater power
    double gain = 120.0;         ///< K: degrees above ambient that full output holds in the end
    double noiseSigma = 0.05;    ///< standard deviation of the sensor's Gaussian noise, degrees
    unsigned seed = 1;           ///< noise seed: the same seed gives the same run
    double sensorLag = 0.0;      ///< T2: the sensor's own time constant, seconds; 0 for none
    double deadTime = 0.0;       ///< L: seconds from the output to the oven feeling it
    bool heatOnly = true;        ///< output 0..full; false: -full..full, a cooled oven too
    double gainChange = 0.0;  ///< K's relative change from changeFrom to changeTo (-0.3: 30 % less)
    double lagChange = 0.0;   ///< T's relative change over the same span
    double changeFrom = 50.0;                 ///< degrees C where K and T start to change
    double changeTo = 200.0;                  ///< degrees C where they reach their changed values
    double spikeRate = 0.0;                   ///< spikes per second of readings
    double spikeSize = 0.0;                   ///< a spike's size, degrees, added with a random sign
    std::vector<Disturbance> disturbances{};  ///< in ascending time
    /// The duty (of full power) the oven has been held at since long before switch-on: it
    /// starts settled under it, at ambient + K · duty (K where it settles, for a K that changes
    /// with the temperature), the sensor with it and the dead time full of it. 0: cold, at the
    /// ambient.
    double startDuty = 0.0;

    bool operator==(const ThermalPlantConfig&) const = default;
};

/// The duty (of full power) that holds the oven of `config` at rest at `temperature`, degrees C,
/// clamped to what its heater gives: as `startDuty`, the oven switched on settled there.
double RestingDuty(const ThermalPlantConfig& config, double temperature);

/// The oven: one heat capacity heated by the delayed output and losing heat to the ambient,
/// optionally read through a second lag (the sensor's), and a sensor with noise and spikes.
///
/// Between two changes of its input or of the surroundings the equations are linear with
/// constant coefficients, and the plant is advanced by their exact solution over each such
/// piece (a zero-order hold of the output, split where the delayed output or a disturbance
/// changes). So a first order plus dead time plant follows its textbook step response to the
/// last bits of a double, whatever the step size. Only a K or T that changes with temperature
/// is taken as constant over pieces of at most a fiftieth of T.
class ThermalPlant {
public:
    explicit ThermalPlant(const ThermalPlantConfig& config = {});

    /// Holds `duty` (of full power; clamped to 0..1, or -1..1 when not heat only) for `dt`
    /// seconds, the oven feeling it after the dead time.
    void Step(double duty, double dt);

    /// The oven's true temperature, degrees C: what the sensor would read without its lag,
    /// noise or spikes.
    double OvenTemperature() const { return m_oven; }

    /// The temperature at the sensor (after its lag), degrees C, before noise and spikes.
    double Temperature() const { return m_sensor; }

    /// Seconds since switch-on.
    double Time() const { return m_time; }

    /// The room's temperature now, degrees C.
    double Ambient() const { return m_ambient; }

    /// One sensor reading: the temperature plus noise, and a spike now and then; `period` is
    /// the time between readings, which sets how often a spike comes.
    double Measure(double period);

    const ThermalPlantConfig& Config() const { return m_config; }

private:
    struct Delayed {
        double at;    // when the oven starts to feel it
        double duty;  // 0..1, or -1..1
    };

    void AdvanceTo(double until);
    void Evolve(double h);
    void EvolveLinear(double h, double gain, double timeConstant);
    void ApplyDueChanges();
    double Factor(double change) const;

    ThermalPlantConfig m_config;
    double m_time = 0.0;
    double m_oven;
    double m_sensor;
    double m_ambient;
    double m_door = 0.0;
    double m_input = 0.0;  // the duty the oven feels now
    double m_lastQueued = 0.0;
    std::deque<Delayed> m_delay;
    std::size_t m_nextDisturbance = 0;
    SimRandom m_random;
};

}  // namespace pidterm
