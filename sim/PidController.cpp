/*
 * Turns one measurement into a PWM output by limiting each of the three constituents and then
 * their sum, carrying the integral and the previous error from one call to the next, so the steps
 * must come in time order.
 */
#include "PidController.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

namespace {

double Limit(double value, std::int32_t bound) {
    const double b = std::abs(static_cast<double>(bound));
    return std::clamp(value, -b, b);
}

}  // namespace

PidOutput PidController::Step(const RegulatorParams& params, double measured, double dt) {
    const double error = params.setPoint - measured;
    const double errorRate = m_previousError ? (error - *m_previousError) / dt : 0.0;
    m_previousError = error;

    const double full = params.pwmResolution;
    const double lowest = m_law.cools ? -full : 0.0;
    const double propGain = GainValue(params.propGain, m_law.gainDecimals);
    const double intlGain = GainValue(params.intlGain, m_law.gainDecimals);
    const double deriGain = GainValue(params.deriGain, m_law.gainDecimals);
    PidOutput out;
    out.p = Limit(m_law.scaleP * propGain * error, params.propLimit);
    out.d = Limit(m_law.scaleD * deriGain * errorRate, params.deriLimit);
    if (m_law.kind == RegulatorLaw::Kind::Range && std::abs(error) > params.regulationRange) {
        // Coming back within the range, the integral starts again from zero. An error exactly
        // equal to the range still takes the PID branch.
        m_integral = 0.0;
        out.i = 0.0;
        out.output = error > 0.0 ? full : lowest;
    } else {
        // The stored sum itself is limited, so it cannot wind up and leaves the bound once the
        // error changes sign.
        m_integral = Limit(m_integral + m_law.scaleI * intlGain * error * dt, params.intlLimit);
        out.i = m_integral;
        out.output = std::clamp(out.p + out.i + out.d, lowest, full);
    }
    m_last = out;
    return out;
}

}  // namespace pidterm
