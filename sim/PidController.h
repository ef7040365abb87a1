#pragma once

#include <optional>

#include "RegulatorParams.h"

namespace pidterm {

/// One regulation step's result, in PWM counts.
struct PidOutput {
    double p = 0.0;       ///< proportional constituent, within +-PL
    double i = 0.0;       ///< integral constituent, within +-IL
    double d = 0.0;       ///< derivative constituent, within +-DL
    double output = 0.0;  ///< what drives the heater, 0..PWM_RES (-PWM_RES..PWM_RES when cooling)
};

/// How the simulator reads the regulator's law: which law, how each constituent follows its
/// gain (the regulator's own units are unknown to the terminal), how finely it holds the gains,
/// and how often it runs.
struct RegulatorLaw {
    enum class Kind {
        /// PID within the regulation range around the set point; below it fully on, above it
        /// fully off (or fully cooling), the integral cleared outside it.
        Range,
        /// PID everywhere: no bang-bang region, the integral always running.
        PidEverywhere,
    };
    Kind kind = Kind::Range;
    double scaleP = 1.0;  ///< P = scaleP * PG * e
    double scaleI = 1.0;  ///< I grows by scaleI * IG * e * dt
    double scaleD = 1.0;  ///< D = scaleD * DG * de/dt
    double period = 0.1;  ///< seconds between two regulation steps
    bool cools = false;   ///< the output may go down to -PWM_RES (an oven that is cooled too)
    /// The decimals PG, IG and DG are held with: 0, whole numbers, as the documented regulator;
    /// RegulatorParams keeps them times 10^gainDecimals, and the law uses the values they stand
    /// for.
    int gainDecimals = 0;

    bool operator==(const RegulatorLaw&) const = default;
};

/// The regulator's PID law with limited constituents, with e = set point - measurement:
/// P = scaleP·PG·e within ±PL, I += scaleI·IG·e·dt within ±IL, D = scaleD·DG·de/dt within ±DL
/// (0 at the first step), output = P + I + D within 0..PWM_RES (or ±PWM_RES when it cools).
/// The Range law overrides the output outside the regulation range as RegulatorLaw says.
class PidController {
public:
    explicit PidController(const RegulatorLaw& law = {}) : m_law(law) {}

    /// One step of `dt` seconds with the measured temperature `measured` (degrees C).
    PidOutput Step(const RegulatorParams& params, double measured, double dt);

    /// Sets the integral, as one that has been running: a regulator switched on at rest holds
    /// the output that keeps its oven there in it.
    void HoldIntegral(double integral) { m_integral = integral; }

    /// The last step's result (all zero before the first).
    const PidOutput& Last() const { return m_last; }

    const RegulatorLaw& Law() const { return m_law; }

private:
    RegulatorLaw m_law;
    double m_integral = 0.0;
    std::optional<double> m_previousError;
    PidOutput m_last;
};

}  // namespace pidterm
