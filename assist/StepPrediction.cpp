#include "StepPrediction.h"

#include <algorithm>
#include <cmath>

#include "StepResponse.h"

namespace pidterm {

namespace {

double Limit(double value, double bound) {
    return bound > 0 ? std::clamp(value, -bound, bound) : value;
}

// The regulator's law, one step at a time.
class LawStepper {
public:
    LawStepper(const RegulatorSettings& s, const LawScales& scales, double integral,
               double previousError)
        : m_s(s), m_scales(scales), m_integral(integral), m_previousError(previousError) {}

    double Output(double setPoint, double measured, double dt) {
        const double e = setPoint - measured;
        const double p = Limit(m_scales.proportional * m_s.propGain * e, m_s.propLimit);
        const double d =
            Limit(m_scales.differential * m_s.deriGain * (e - m_previousError) / dt, m_s.deriLimit);
        m_previousError = e;
        if (std::abs(e) > m_s.range) {
            m_integral = 0;
            return e > 0 ? m_s.fullOutput : 0;
        }
        m_integral = Limit(m_integral + m_scales.integral * m_s.intlGain * e * dt, m_s.intlLimit);
        return std::clamp(p + m_integral + d, 0.0, m_s.fullOutput);
    }

private:
    RegulatorSettings m_s;
    LawScales m_scales;
    double m_integral;
    double m_previousError;
};

}  // namespace

Prediction PredictStep(const OvenModel& model, const RegulatorSettings& settings,
                       const LawScales& scales, const PredictedStep& step,
                       const StepResponseSettings& band) {
    const double rest =
        std::clamp((step.startValue - model.ambient) / model.gain, 0.0, settings.fullOutput);
    OvenSimulator oven(model, step.period, rest);
    const double restIntegral = Limit(rest, settings.intlLimit);
    LawStepper law(settings, scales, restIntegral, step.from - step.startValue);
    StepResponse reports(band);
    reports.Add(0, 0, oven.Temperature());
    reports.Change(1, 0, step.from, step.to);
    Prediction prediction;
    const auto samples = static_cast<std::size_t>(step.duration / step.period);
    for (std::size_t k = 0; k <= samples; ++k) {
        const double measured = oven.Temperature();
        if (k > 0) reports.Add(k, static_cast<double>(k) * step.period, measured);
        const double output = law.Output(step.to, measured, step.period);
        prediction.temperature.push_back(measured);
        prediction.output.push_back(output);
        oven.Step(output);
    }
    prediction.report = *reports.Current();
    return prediction;
}

}  // namespace pidterm
