#pragma once

#include <optional>

#include "RegulatorParams.h"

namespace pidterm {

/// One regulation step's result, in PWM counts.
struct PidOutput {
    double p = 0.0;       ///< proportional constituent, within +-PL
    double i = 0.0;       ///< integral constituent, within +-IL
    double d = 0.0;       ///< derivative constituent, within +-DL
    double output = 0.0;  ///< what drives the heater, 0..PWM_RES
};

/// The regulator's PID law with limited constituents. Within the regulation range around the set
/// point the output is P + I + D; below the range it is fully on, above it fully off, and the
/// integral is cleared there so that it does not wind up during the approach.
class PidController {
public:
    /// One step of `dt` seconds with the measured temperature `measured` (degrees C).
    PidOutput Step(const RegulatorParams& params, double measured, double dt);

    /// The last step's result (all zero before the first).
    const PidOutput& Last() const { return m_last; }

private:
    double m_integral = 0.0;
    std::optional<double> m_previousError;
    PidOutput m_last;
};

}  // namespace pidterm
