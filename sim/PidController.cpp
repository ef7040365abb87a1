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
    PidOutput out;
    out.p = Limit(params.propGain * error, params.propLimit);
    out.d = Limit(params.deriGain * errorRate, params.deriLimit);
    if (std::abs(error) > params.regulationRange) {
        m_integral = 0.0;
        out.i = 0.0;
        out.output = error > 0.0 ? full : 0.0;
    } else {
        m_integral = Limit(m_integral + params.intlGain * error * dt, params.intlLimit);
        out.i = m_integral;
        out.output = std::clamp(out.p + out.i + out.d, 0.0, full);
    }
    m_last = out;
    return out;
}

}  // namespace pidterm
