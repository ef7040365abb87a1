#include "StepPrediction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "ForEachIndex.h"
#include "StepResponse.h"

namespace pidterm {

namespace {

// How far the predicted peak is uncertain against the settling band, as a share of the band: a
// model within 2 % of the oven's gain and lag puts a 2.5 % overshoot of a 20 degree step within
// about 0.08 degree of where the oven puts it.
constexpr double kBandDoubt = 0.2;

// As the regulator: a limit of 0 holds its constituent at 0.
double Limit(double value, double bound) {
    // The magnitude is taken because std::clamp needs its lower bound not above its upper one.
    return std::clamp(value, -std::abs(bound), std::abs(bound));
}

// The regulator's law, one step at a time.
class LawStepper {
public:
    LawStepper(const RegulatorSettings& s, const LawScales& scales, double integral,
               double previousError)
        : m_s(s), m_scales(scales), m_integral(integral), m_previousError(previousError) {}

    // Must be called once per period, in order, as it carries the integral and the last error over
    // to the next call; dt must not be 0.
    double Output(double setPoint, double measured, double dt) {
        const double e = setPoint - measured;
        const double p = Limit(m_scales.proportional * m_s.propGain * e, m_s.propLimit);
        const double d =
            Limit(m_scales.differential * m_s.deriGain * (e - m_previousError) / dt, m_s.deriLimit);
        // Stored after D has used the old error but before the range check, so that the first step
        // back inside the range differentiates against the step just before it.
        m_previousError = e;
        // With a range of 10, an error of 15 gives full output and one of -15 gives none; either
        // way the integral starts again from 0 on return.
        if (std::abs(e) > m_s.range) {
            m_integral = 0;
            return e > 0 ? m_s.fullOutput : 0;
        }
        // The sum itself is limited, not just its share of the output, so a long error cannot wind
        // it up past the limit. The present error is already counted in this step's output.
        m_integral = Limit(m_integral + m_scales.integral * m_s.intlGain * e * dt, m_s.intlLimit);
        return std::clamp(p + m_integral + d, 0.0, m_s.fullOutput);
    }

private:
    RegulatorSettings m_s;
    LawScales m_scales;
    double m_integral;
    double m_previousError;
};

// The readings the law acts on: the oven's temperature plus Gaussian noise, rounded to the
// resolution; the noise left beside the resolution's own share (q^2 / 12 of the variance).
class Readings {
public:
    // Rounding adds its own scatter later, so only the rest is drawn: noise 0.1 with resolution
    // 0.1 leaves about 0.096. Where rounding alone exceeds the noise, as with resolution 0.5, the
    // maximum keeps the root's argument at 0 and no noise is drawn.
    Readings(double noise, double resolution, unsigned seed)
        : m_resolution(resolution),
          m_sigma(std::sqrt(std::max(noise * noise - resolution * resolution / 12, 0.0))),
          m_random(seed) {}

    double Read(double temperature) {
        double value = temperature;
        if (m_sigma > 0) value += m_sigma * m_normal(m_random);
        if (m_resolution > 0) value = m_resolution * std::round(value / m_resolution);
        return value;
    }

private:
    double m_resolution;
    double m_sigma;
    std::mt19937_64 m_random;
    std::normal_distribution<double> m_normal;
};

struct Run {
    std::vector<double> temperature;
    std::vector<double> output;
    StepReport report;      // of the oven's own temperature
    StepReport readReport;  // of the readings, one a sample, as a sampled run's report reads them
};

// One run from rest at the start value; the law acts on `readings` (null: on the oven's own
// temperature). The report reads the oven's own temperature: read from noisy readings, a band of
// 0.5 degree at a noise of 0.1 or more is left now and then long after the oven has settled,
// and the settling time came out a tenth to a fifth longer than the oven's.
Run Simulate(const OvenModel& model, const RegulatorSettings& settings, const LawScales& scales,
             const PredictedStep& step, const StepResponseSettings& band, Readings* readings) {
    const double rest =
        std::clamp((step.startValue - model.ambient) / model.gain, 0.0, settings.fullOutput);
    // The law's own steps within each sample period (at least one).
    const long perSample =
        step.loopPeriod > 0 ? std::max(1L, std::lround(step.period / step.loopPeriod)) : 1;
    const double h = step.period / static_cast<double>(perSample);
    OvenSimulator oven(model, h, rest);
    const double restIntegral = Limit(rest, settings.intlLimit);
    LawStepper law(settings, scales, restIntegral, step.from - step.startValue);
    StepResponse reports(band);
    StepResponse readReports(band);
    const auto read = [&] {
        return readings ? readings->Read(oven.Temperature()) : oven.Temperature();
    };
    for (StepResponse* r : {&reports, &readReports}) {
        r->Add(0, 0, oven.Temperature());
        r->Change(1, 0, step.from, step.to);
    }
    Run run;
    const auto samples = static_cast<std::size_t>(step.duration / step.period);
    for (std::size_t k = 0; k <= samples; ++k) {
        const double seconds = static_cast<double>(k) * step.period;
        if (k > 0) reports.Add(k, seconds, oven.Temperature());
        run.temperature.push_back(oven.Temperature());
        for (long j = 0; j < perSample; ++j) {
            const double reading = read();
            // The first of the loop's readings in a period is the one the sample carries.
            if (j == 0 && k > 0) readReports.Add(k, seconds, reading);
            const double output = law.Output(step.to, reading, h);
            if (j == 0) run.output.push_back(output);
            oven.Step(output);
        }
    }
    run.report = *reports.Current();
    run.readReport = *readReports.Current();
    return run;
}

// When a run's temperature entered the band around the set point for the last time, the band
// `share` of the report's (its share of the step from the start, at least its least width) and
// held at least the report's hold to the run's end; infinity where it did not. A plain reading
// of the report's rule on a noise-free temperature, cheap enough to be read thrice a run.
double SettlingTime(const std::vector<double>& temperature, const PredictedStep& step,
                    const StepResponseSettings& band, double share) {
    const double width =
        share *
        std::max(band.bandFraction * std::abs(step.to - temperature.front()), band.bandMinimum);
    std::size_t entered = temperature.size();
    while (entered > 0 && std::abs(temperature[entered - 1] - step.to) <= width)
        --entered;
    const double held = static_cast<double>(temperature.size() - 1 - entered) * step.period;
    if (entered == temperature.size() || held < band.settleHold)
        return std::numeric_limits<double>::infinity();
    return static_cast<double>(entered) * step.period;
}

// The middle value (the upper middle one of an even count).
double Median(std::vector<double> values) {
    // Works on its own copy, since nth_element reorders the values; they must not be empty.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

StepReport MedianReport(const std::vector<StepReport>& reports) {
    // Infinity ranks runs that never settled or rose behind all others. Settling times of 40, 50
    // and three of infinity have an infinite median, so a run that did not settle is picked.
    constexpr double kNever = std::numeric_limits<double>::infinity();
    std::vector<double> settling, rise, overshoot;
    for (const StepReport& r : reports) {
        settling.push_back(r.settlingTime.value_or(kNever));
        rise.push_back(r.riseTime.value_or(kNever));
        overshoot.push_back(r.overshootPercent.value_or(0));
    }
    const double medianSettling = Median(settling);
    // The median is one of the compared values, not an average of two, so the exact comparison
    // finds a run.
    StepReport report = *std::find_if(reports.begin(), reports.end(), [&](const StepReport& r) {
        return r.settlingTime.value_or(kNever) == medianSettling;
    });
    const double medianRise = Median(rise);
    report.riseTime.reset();
    if (medianRise < kNever) report.riseTime = medianRise;
    const double medianOvershoot = Median(overshoot);
    report.overshoot.reset();
    report.overshootPercent.reset();
    report.peakTime.reset();
    for (const StepReport& r : reports) {
        // Percent, size and time of the peak come from one run and so belong together. When the
        // median is the 0 put in for runs without overshoot, those runs do not match here and the
        // fields can stay empty.
        if (r.overshootPercent && *r.overshootPercent == medianOvershoot) {
            report.overshoot = r.overshoot;
            report.overshootPercent = r.overshootPercent;
            report.peakTime = r.peakTime;
            report.peakGap = r.peakGap;
            break;
        }
    }
    return report;
}

}  // namespace

std::optional<std::pair<double, double>> SettlingSpread(const Prediction& prediction) {
    constexpr double kApart = 2;
    const std::vector<double>& t = prediction.noisySettling;
    if (t.size() < 10) return std::nullopt;
    const std::size_t tenth = t.size() / 10;
    const double fast = t[tenth];
    const double slow = t[t.size() - 1 - tenth];
    if (!(slow > kApart * fast)) return std::nullopt;
    return std::pair{fast, slow};
}

// Once sorted, the closest two readings are neighbours: 20, 20.75 and 20.25 give 0.25. Gaps up to
// 1e-9 pass as equal values with floating-point error.
double ReadingResolution(std::span<const double> readings) {
    std::vector<double> values(readings.begin(), readings.end());
    std::sort(values.begin(), values.end());
    double step = 0;
    for (std::size_t k = 1; k < values.size(); ++k) {
        const double gap = values[k] - values[k - 1];
        if (gap > 1e-9 && (step == 0 || gap < step)) step = gap;
    }
    return step;
}

Prediction PredictStep(const OvenModel& model, const RegulatorSettings& settings,
                       const LawScales& scales, const PredictedStep& step,
                       const StepResponseSettings& band) {
    Run clean = Simulate(model, settings, scales, step, band, nullptr);
    Prediction prediction{std::move(clean.temperature),
                          std::move(clean.output),
                          clean.report,
                          clean.report,
                          clean.report,
                          {},
                          {},
                          {}};
    if (!(step.noise > 0) || step.realisations < 1) {
        prediction.typicalTemperature = prediction.temperature;
        return prediction;
    }
    // The noisy runs are independent (each its own seed), so they run on a few threads; each
    // keeps its results at its own index, and they are taken in that order: the prediction is
    // the same however the threads ran.
    struct Realisation {
        Run run;
        std::array<double, 3> settling{};
    };
    std::vector<Realisation> runs(static_cast<std::size_t>(step.realisations));
    ForEachIndex(runs.size(), [&](std::size_t i) {
        Readings readings(step.noise, step.resolution, static_cast<unsigned>(i + 1));
        runs[i].run = Simulate(model, settings, scales, step, band, &readings);
        // A peak within the fit's uncertainty of the band's edge settles at once or after
        // another pass: the band a fifth narrower and a fifth wider shows it.
        const std::array<double, 3> shares{1 - kBandDoubt, 1.0, 1 + kBandDoubt};
        for (std::size_t j = 0; j < shares.size(); ++j)
            runs[i].settling[j] = SettlingTime(runs[i].run.temperature, step, band, shares[j]);
    });
    std::vector<StepReport> reports;
    std::vector<StepReport> readReports;
    std::vector<std::vector<double>> temperatures;
    for (Realisation& r : runs) {
        reports.push_back(r.run.report);
        readReports.push_back(r.run.readReport);
        prediction.readSettling.push_back(
            r.run.readReport.settlingTime.value_or(std::numeric_limits<double>::infinity()));
        prediction.noisySettling.insert(prediction.noisySettling.end(), r.settling.begin(),
                                        r.settling.end());
        temperatures.push_back(std::move(r.run.temperature));
    }
    prediction.report = MedianReport(reports);
    prediction.asRead = MedianReport(readReports);
    for (std::size_t i = 0; i < readReports.size(); ++i)
        if (readReports[i].settlingTime == prediction.asRead.settlingTime) {
            prediction.typicalTemperature = std::move(temperatures[i]);
            break;
        }
    std::sort(prediction.noisySettling.begin(), prediction.noisySettling.end());
    std::sort(prediction.readSettling.begin(), prediction.readSettling.end());
    return prediction;
}

}  // namespace pidterm
