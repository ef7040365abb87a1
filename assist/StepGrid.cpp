#include "StepGrid.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "LawReading.h"
#include "OvenFit.h"

namespace pidterm {

namespace {

// Unbroken samples before the change that the fit may take too.
constexpr double kBeforeChange = 120;
// The set point changes while sampling is stopped (SAVE is offered only then): a short pause
// at the change is bridged, the output held from the sample before it, so that the oven's state
// and the output it had felt come from samples rather than from a guess.
constexpr double kLongestBridgedPause = 30;

// The output in the unsampled pause after the regulator took the new set point, at the
// temperature `bridged` read across the pause: fully on or off by the range rule while that
// lies outside the new regulation range (a wide step spends its start there, and a fast oven
// may leave it before sampling starts again), else the output of the first sample after.
double BridgedOutput(const RunSamples& run, std::size_t change, double bridged, bool rangeLaw) {
    const RegulatorSettings& s = run.SettingsAt(change);
    const double e = run.setPoint[change] - bridged;
    if (rangeLaw && std::abs(e) > s.range) return e > 0 ? s.fullOutput : 0;
    return OutputAt(run, change, rangeLaw);
}

double Limit(double value, double bound) {
    return std::clamp(value, -std::abs(bound), std::abs(bound));
}

// The law run through the pause after the new set point was taken, on the bridged temperature:
// the regulator's loop went on while it was not sampled, its P following the error, its
// integral gathering from the last one reported (cleared outside the range). Taken as the
// first sample's after the pause instead, a fast oven's output was read a third low over the
// seconds it answers the change in most, and its lag a fifth short.
class PauseLaw {
public:
    PauseLaw(const RunSamples& run, std::size_t change, const LawReading& law, bool rangeLaw)
        : m_s(run.SettingsAt(change)),
          m_law(law),
          m_rangeLaw(rangeLaw),
          m_setPoint(run.setPoint[change]),
          m_integral(run.integral[change - 1]) {}

    // The output from `t` over `dt` seconds, the bridged temperature `y` then, `slope` its rate.
    double Output(double y, double slope, double dt) {
        const double e = m_setPoint - y;
        if (m_rangeLaw && std::abs(e) > m_s.range) {
            m_integral = 0;
            return e > 0 ? m_s.fullOutput : 0;
        }
        const double p = Limit(m_law.proportional.scale * m_s.propGain * e, m_s.propLimit);
        const double d =
            m_law.differential.Usable()
                ? Limit(-m_law.differential.scale * m_s.deriGain * slope, m_s.deriLimit)
                : 0;
        const double out = std::clamp(p + m_integral + d, 0.0, m_s.fullOutput);
        m_integral =
            Limit(m_integral + m_law.integral.scale * m_s.intlGain * e * dt, m_s.intlLimit);
        return out;
    }

private:
    const RegulatorSettings& m_s;
    const LawReading& m_law;
    bool m_rangeLaw;
    double m_setPoint;
    double m_integral;
};

}  // namespace

std::size_t FirstSampleOfStep(const RunSamples& run, std::size_t change, double period) {
    std::size_t first = change;
    if (first == 0) return first;
    const double pause = run.seconds[change] - run.seconds[change - 1];
    if (!(pause > 0) || pause > kLongestBridgedPause) return first;
    --first;
    while (first > 0 && Unbroken(run, first, period) &&
           run.seconds[change] - run.seconds[first - 1] <= kBeforeChange)
        --first;
    return first;
}

StepGrid ResampleStep(const RunSamples& run, const StepSpan& step, std::size_t first, double period,
                      bool rangeLaw, const LawReading* law, const OvenModel* model) {
    const std::size_t change = step.change;
    const std::size_t end = step.end;
    StepGrid grid;
    const double t0 = run.seconds[first];
    const double span = run.seconds[end - 1] - t0;
    const auto points = static_cast<std::size_t>(span / period) + 1;
    const double noise = ReadingNoise(std::span(run.temperature).subspan(first, end - first));
    bool anyUnknown = false;
    std::vector<std::uint8_t> unknown;
    std::optional<PauseLaw> pause;
    if (law && law->proportional.Usable() && law->integral.Usable() && change > first)
        pause.emplace(run, change, *law, rangeLaw);
    // The oven through the pause by `model`, from rest at the last reading before it: the
    // temperature a straight line bridges rises too early for the law's error (it answers after
    // the dead time), and the output it gives read the dead time short.
    std::optional<OvenSimulator> oven;
    double ovenOffset = 0;
    double ovenBefore = 0;
    std::size_t j = first;
    for (std::size_t i = 0; i < points; ++i) {
        const double t = t0 + static_cast<double>(i) * period;
        while (j + 1 < end && run.seconds[j + 1] <= t)
            ++j;
        if (j < change) grid.changeIndex = i + 1;
        const double y0 = run.temperature[j];
        double y = y0;
        if (j + 1 < end) {
            const double w = (t - run.seconds[j]) / (run.seconds[j + 1] - run.seconds[j]);
            y = y0 + std::clamp(w, 0.0, 1.0) * (run.temperature[j + 1] - y0);
        }
        grid.temperature.push_back(y);
        const bool read = t - run.seconds[j] <= period / 2 ||
                          (j + 1 < end && run.seconds[j + 1] - t <= period / 2);
        grid.bridged.push_back(read ? 0 : 1);
        // In the pause before the change, the new set point's output from when it was sent.
        // With the law run through the pause, the period the change falls in shares the two
        // outputs by time.
        const bool sent = j + 1 == change && t + (pause ? period : 0) > step.changeSeconds;
        if (sent && pause) {
            const double share = std::clamp((t + period - step.changeSeconds) / period, 0.0, 1.0);
            double bridge = y;
            double slope = (run.temperature[change] - run.temperature[change - 1]) /
                           (run.seconds[change] - run.seconds[change - 1]);
            if (model && model->gain > 0 && model->lag > 0) {
                if (!oven) {
                    const double before = run.temperature[change - 1];
                    oven.emplace(*model, period,
                                 std::clamp((before - model->ambient) / model->gain, 0.0,
                                            run.SettingsAt(change).fullOutput));
                    ovenOffset = before - oven->Temperature();
                    ovenBefore = before;
                }
                bridge = oven->Temperature() + ovenOffset;
                slope = (bridge - ovenBefore) / period;
                ovenBefore = bridge;
            }
            const double output = (1 - share) * OutputAt(run, j, rangeLaw) +
                                  share * pause->Output(bridge, slope, share * period);
            if (oven) oven->Step(output);
            grid.output.push_back(output);
        } else {
            grid.output.push_back(sent ? BridgedOutput(run, change, y, rangeLaw)
                                       : OutputAt(run, j, rangeLaw));
        }
        // The pause's output is the new set point's: at its edge, or switching by the sample
        // after, it is not known either.
        const bool edge =
            rangeLaw && j + 1 < end &&
            (sent ? NearRangeEdge(run.setPoint[change] - y, run.SettingsAt(change).range, noise)
                  : j + 1 != change && EdgeOfRange(run, j, noise));
        unknown.push_back(edge ? 1 : 0);
        anyUnknown = anyUnknown || edge;
    }
    if (anyUnknown) grid.unknownOutput = std::move(unknown);
    return grid;
}

}  // namespace pidterm
