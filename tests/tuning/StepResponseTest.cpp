// The step-response report against responses whose figures are known: each expected figure is
// computed here from the response's formula (in closed form, or by bisection or a fine scan of
// the formula), never by the report's own way of reading samples.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "StepResponse.h"

namespace pidterm {
namespace {

constexpr double kTick = 0.2;
constexpr double kChangeTime = 110;
constexpr std::size_t kChangeSample = 50;

// The unit step response of a system with the given damping and natural frequency.
double SecondOrder(double zeta, double omega, double t) {
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 -
           std::exp(-zeta * omega * t) *
               (std::cos(damped * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(damped * t));
}

double FirstOrder(double tau, double t) {
    return 1 - std::exp(-t / tau);
}

struct Response {
    double from = 60;
    double to = 80;
    std::function<double(double)> unit;  // 0 at the change, 1 once settled
    double seconds = 120;                // fed after the change
    double noise = 0;                    // uniform, either way
    unsigned seed = 2024;
};

// 10 s at the old set point, the change at 110 s between two ticks (the first sample under the new
// set point comes half a tick later), then the response.
StepResponse Feed(const Response& r, const StepResponseSettings& settings = {}) {
    std::mt19937 random(r.seed);
    std::uniform_real_distribution<double> noise(-r.noise, r.noise);
    StepResponse report(settings);
    std::size_t sample = 0;
    for (; sample < kChangeSample; ++sample)
        report.Add(sample, kChangeTime - kTick / 2 - kTick * (kChangeSample - 1 - sample), r.from);
    report.Change(kChangeSample, kChangeTime, r.from, r.to);
    for (double t = kTick / 2; t <= r.seconds; t += kTick, ++sample)
        report.Add(sample, kChangeTime + t, r.from + (r.to - r.from) * r.unit(t) + noise(random));
    return report;
}

// The first time after `from` where the unit response reaches `level`, by bisection over a bracket
// found on a fine grid.
double FirstReaching(const std::function<double(double)>& unit, double level, double from = 0) {
    double low = from;
    while (unit(low + 1e-3) < level)
        low += 1e-3;
    double high = low + 1e-3;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (unit(mid) < level ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The last time the response (in degrees, step `step`) is more than `band` from the set point,
// by a scan of the formula every 0.1 ms.
double LastOutside(const std::function<double(double)>& unit, double step, double band,
                   double until) {
    double last = 0;
    for (double t = 0; t < until; t += 1e-4)
        if (std::abs(step * (unit(t) - 1)) > band) last = t;
    return last;
}

// A copy: the reports live in their StepResponse, often a temporary here.
StepReport Only(const StepResponse& report) {
    EXPECT_EQ(report.Reports().size(), 1u);
    return report.Reports().back();
}

TEST(StepResponse, FirstOrderRisesIn2197TauWithoutOvershoot) {
    const double tau = 5;
    const StepResponse report = Feed({60, 80, [=](double t) { return FirstOrder(tau, t); }});
    const StepReport& r = Only(report);
    ASSERT_TRUE(r.riseTime && r.settlingTime);
    EXPECT_NEAR(*r.riseTime, tau * std::log(9.0), 0.005);  // 2.197 tau
    EXPECT_FALSE(r.overshoot);
    EXPECT_FALSE(r.peakTime);
    // The band is 0.5: wider than 2 % of 20.
    EXPECT_EQ(r.band, 0.5);
    EXPECT_NEAR(*r.settlingTime, tau * std::log(20 / 0.5), 0.005);
    EXPECT_EQ(r.startValue, 60);
    EXPECT_EQ(r.Step(), 20);
    EXPECT_EQ(r.end, StepReport::End::Running);
}

TEST(StepResponse, StepDownMirrorsStepUp) {
    const double tau = 5;
    const StepResponse report = Feed({80, 60, [=](double t) { return FirstOrder(tau, t); }});
    const StepReport& r = Only(report);
    ASSERT_TRUE(r.riseTime && r.settlingTime);
    EXPECT_NEAR(*r.riseTime, tau * std::log(9.0), 0.005);
    EXPECT_FALSE(r.overshoot);
    EXPECT_NEAR(*r.settlingTime, tau * std::log(20 / 0.5), 0.005);
    EXPECT_EQ(r.Step(), -20);
    ASSERT_TRUE(r.steadyState);
    EXPECT_NEAR(r.steadyState->mean, 0, 1e-3);  // set point - value, settled long ago
}

TEST(StepResponse, SecondOrderHalfDampedOvershoots163Percent) {
    const double zeta = 0.5, omega = 0.5;
    const auto unit = [=](double t) { return SecondOrder(zeta, omega, t); };
    const StepReport& r = Only(Feed({60, 80, unit}));
    ASSERT_TRUE(r.riseTime && r.peakTime && r.overshootPercent && r.settlingTime);
    EXPECT_NEAR(*r.riseTime, FirstReaching(unit, 0.9) - FirstReaching(unit, 0.1), 0.01);
    const double overshoot = 100 * std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta));
    EXPECT_NEAR(overshoot, 16.3, 0.01);
    EXPECT_NEAR(*r.overshootPercent, overshoot, 0.05);
    EXPECT_NEAR(*r.overshoot, overshoot / 100 * 20, 0.01);
    // The peak is read at a sample, so within half a tick.
    EXPECT_NEAR(*r.peakTime, std::numbers::pi / (omega * std::sqrt(1 - zeta * zeta)), kTick / 2);
    EXPECT_NEAR(*r.settlingTime, LastOutside(unit, 20, 0.5, 100), 0.01);
}

// What noise of +-`noise` may make of the figures of `unit` scaled to `step`, from the formula.
struct NoisyFigures {
    double riseTime;
    double overshoot;
    double peakEarliest, peakLatest;  // where the highest sample may lie
    double settledFrom, settledBy;    // between which settling may be read
};

NoisyFigures Allowed(const std::function<double(double)>& unit, double step, double band,
                     double noise) {
    NoisyFigures f{};
    f.riseTime = FirstReaching(unit, 0.9) - FirstReaching(unit, 0.1);
    double peak = 0, peakTime = 0;
    for (double t = 0; t < 100; t += 1e-4)
        if (unit(t) > peak) peak = unit(t), peakTime = t;
    f.overshoot = std::max(0.0, step * (peak - 1));
    // Noise can make any sample within two noise widths of the peak the highest (only asked
    // of a response that overshoots by more than that).
    f.peakEarliest = f.peakLatest = peakTime;
    if (f.overshoot > 2 * noise) {
        while (step * (peak - unit(f.peakEarliest)) < 2 * noise)
            f.peakEarliest -= 1e-3;
        while (step * (peak - unit(f.peakLatest)) < 2 * noise)
            f.peakLatest += 1e-3;
    }
    // A sample may read inside the band while the value is up to the noise outside it, and the
    // other way round.
    f.settledFrom = LastOutside(unit, step, band + noise, 100);
    f.settledBy = LastOutside(unit, step, band - noise, 100);
    return f;
}

// With noise of +-0.1 degree the rise time stays within a tick, and the other figures within
// what the noise can move them, for twenty draws of the noise. (The rise time moves by about the
// noise over the slope at 10 % and 90 %: within a tick here, where the value still moves 0.67
// degree a second at 90 %.)
class NoisyResponse : public ::testing::TestWithParam<const char*> {
protected:
    static std::function<double(double)> Unit(const std::string& kind) {
        if (kind == "first order") return [](double t) { return FirstOrder(3, t); };
        return [](double t) { return SecondOrder(0.5, 0.5, t); };
    }
};

TEST_P(NoisyResponse, KeepsItsFiguresWithinWhatTheNoiseAllows) {
    const auto unit = Unit(GetParam());
    const double noise = 0.1;
    const NoisyFigures allowed = Allowed(unit, 20, 0.5, noise);
    const double deviation = noise / std::sqrt(3.0);  // of a uniform distribution
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const StepReport& r = Only(Feed({60, 80, unit, 120, noise, seed}));
        ASSERT_TRUE(r.riseTime && r.settlingTime && r.steadyState);
        EXPECT_NEAR(*r.riseTime, allowed.riseTime, kTick);
        EXPECT_EQ(r.overshoot.has_value(), allowed.overshoot > 0);
        if (allowed.overshoot > 2 * noise) {
            ASSERT_TRUE(r.overshoot && r.peakTime);
            EXPECT_NEAR(*r.overshoot, allowed.overshoot, noise + 0.01);
            EXPECT_GE(*r.peakTime, allowed.peakEarliest - kTick / 2);
            EXPECT_LE(*r.peakTime, allowed.peakLatest + kTick / 2);
        }
        EXPECT_GE(*r.settlingTime, allowed.settledFrom - kTick);
        EXPECT_LE(*r.settlingTime, allowed.settledBy + kTick);
        // Settled long before the last 30 s: the error there is the noise alone.
        EXPECT_NEAR(r.steadyState->mean, 0, 4 * deviation / std::sqrt(150.0));
        EXPECT_NEAR(r.steadyState->deviation, deviation, 0.01);
        EXPECT_GE(r.steadyState->min, -noise);
        EXPECT_LE(r.steadyState->max, noise);
        EXPECT_NEAR(r.steadyState->seconds, 30, kTick);
    }
}

INSTANTIATE_TEST_SUITE_P(StepResponse, NoisyResponse,
                         ::testing::Values("first order", "second order"), [](const auto& info) {
                             return std::string(info.param).substr(0, 5) + "Order";
                         });

TEST(StepResponse, SaysNotSettledUntilTheValueHasHeldInTheBand) {
    const double tau = 5;
    const double entry = tau * std::log(20 / 0.5);
    StepResponseSettings settings;
    settings.settleHold = 30;
    for (const double seconds : {entry + 29.5, entry + 30.5}) {
        const StepReport& r =
            Only(Feed({60, 80, [=](double t) { return FirstOrder(tau, t); }, seconds}, settings));
        SCOPED_TRACE(seconds);
        EXPECT_TRUE(r.inBand);
        EXPECT_EQ(r.settlingTime.has_value(), seconds > entry + 30);
    }
}

TEST(StepResponse, AResponseThatNeverSettlesSaysSo) {
    // Reaches the set point and swings 1.5 degrees either side of it for good.
    const auto unit = [](double t) {
        return FirstOrder(5, t) + 1.5 / 20 * std::sin(2 * std::numbers::pi * t / 20);
    };
    const StepReport& r = Only(Feed({60, 80, unit, 600}));
    EXPECT_FALSE(r.settlingTime);
    EXPECT_TRUE(r.riseTime);
    EXPECT_NE(StepReportText(r).find("Settling time (within +/-0.50): not settled\n"),
              std::string::npos)
        << StepReportText(r);
}

TEST(StepResponse, ASecondChangeBeforeTheFirstSettledEndsTheFirstReport) {
    // A slow oven: 39 % of the way after 10 s, when the set point goes to 70.
    const double tau = 20;
    StepResponse report = Feed({60, 80, [=](double t) { return FirstOrder(tau, t); }, 9.95});
    const double last = 60 + 20 * FirstOrder(tau, 9.9);
    report.Change(kChangeSample + 50, kChangeTime + 10, 80, 70);
    report.Add(kChangeSample + 50, kChangeTime + 10.1, last + 0.01);

    ASSERT_EQ(report.Reports().size(), 2u);
    const StepReport& first = report.Reports()[0];
    EXPECT_EQ(first.end, StepReport::End::NextChange);
    EXPECT_DOUBLE_EQ(first.elapsed, 10);
    EXPECT_FALSE(first.riseTime);  // 90 % not reached
    EXPECT_FALSE(first.settlingTime);
    EXPECT_EQ(first.samples, 50u);
    const std::string text = StepReportText(first);
    EXPECT_NE(text.find("Rise time (10 % to 90 % of the step): not reached\n"), std::string::npos);
    EXPECT_NE(text.find("not settled\n"), std::string::npos);
    EXPECT_NE(text.find("Ended by the next set point change after 10.0 s\n"), std::string::npos)
        << text;

    const StepReport& second = *report.Current();
    EXPECT_EQ(second.end, StepReport::End::Running);
    EXPECT_EQ(second.changeSample, kChangeSample + 50);
    EXPECT_EQ(second.setPointFrom, 80);
    EXPECT_EQ(second.setPointTo, 70);
    EXPECT_DOUBLE_EQ(*second.startValue, last);  // where the first response had got to
    EXPECT_EQ(second.samples, 1u);
}

TEST(StepResponse, ASettledReportKeepsItsFiguresWhenTheNextChangeComes) {
    StepResponse report = Feed({60, 80, [](double t) { return FirstOrder(5, t); }});
    const StepReport settled = *report.Current();
    report.Change(kChangeSample + 1000, kChangeTime + 200, 80, 60);
    const StepReport& ended = report.Reports()[0];
    EXPECT_EQ(ended.end, StepReport::End::NextChange);
    EXPECT_EQ(ended.riseTime, settled.riseTime);
    EXPECT_EQ(ended.settlingTime, settled.settlingTime);
    EXPECT_DOUBLE_EQ(ended.elapsed, 200);
}

TEST(StepResponse, IgnoresAChangeToTheSameSetPointAndStartsFromTheFirstSampleWithoutAnEarlierOne) {
    StepResponse report;
    report.Change(0, 10, 60, 60);
    EXPECT_EQ(report.Current(), nullptr);
    report.Change(0, 10, 60, 80);
    ASSERT_NE(report.Current(), nullptr);
    EXPECT_FALSE(report.Current()->startValue);
    EXPECT_EQ(StepReportText(*report.Current()),
              "Set point change at sample 0: 60.00 -> 80.00 (+20.00)\n"
              "No samples yet\n"
              "Running for 0.0 s (0 samples)\n");
    report.Add(0, 10.1, 61);
    EXPECT_EQ(report.Current()->startValue, 61);
}

TEST(StepResponse, AChangeBeforeAnySampleUnderThePreviousOneTakesItsPlace) {
    struct Case {
        double second;  // the set point the second change goes to, from 70
        std::vector<std::pair<double, double>> reports;
    };
    for (const Case& c : {Case{80, {{60, 80}}}, Case{60, {}}}) {
        SCOPED_TRACE(c.second);
        StepResponse report;
        report.Add(0, 10, 60);
        report.Change(1, 20, 60, 70);
        report.Change(1, 25, 70, c.second);  // saved twice in one pause
        report.Add(1, 30, 61);
        std::vector<std::pair<double, double>> reports;
        for (const StepReport& r : report.Reports())
            reports.emplace_back(r.setPointFrom, r.setPointTo);
        EXPECT_EQ(reports, c.reports);
        if (report.Current() == nullptr) continue;
        EXPECT_EQ(report.Current()->startValue, 60);
        EXPECT_EQ(report.Current()->changeTime, 25);
        EXPECT_EQ(report.Current()->samples, 1u);
    }
}

TEST(StepResponse, NewSettingsTakeEffectFromTheNextChange) {
    StepResponse report;
    report.Add(0, 10, 60);
    report.Change(1, 20, 60, 80);
    StepResponseSettings wide;
    wide.bandFraction = 0.1;
    wide.bandMinimum = 0;
    report.SetSettings(wide);
    report.Add(1, 30, 61);
    EXPECT_DOUBLE_EQ(report.Current()->band, 0.5);  // 2 % of 20 is under the least, 0.5
    report.Change(2, 40, 80, 70);
    report.Add(2, 50, 62);
    EXPECT_DOUBLE_EQ(report.Reports()[0].band, 0.5);
    EXPECT_DOUBLE_EQ(report.Current()->band, 0.1 * (70 - 61));  // of the step from 61
}

TEST(StepResponse, SaysWhenTheRiseWasReadAcrossAPauseInSampling) {
    // Saved at 100 s; sampling started again 10 s later, at 50 % of the way.
    StepResponse report;
    report.Add(0, 99, 60);
    report.Change(1, 100, 60, 80);
    const double tau = 10 / std::log(2.0);
    for (int i = 0; i < 300; ++i) {
        const double t = 10 + kTick * i;
        report.Add(1 + i, 100 + t, 60 + 20 * FirstOrder(tau, t));
    }
    const StepReport& r = *report.Current();
    ASSERT_TRUE(r.riseTime);
    EXPECT_NEAR(r.riseGap, 10, 1e-9);
    EXPECT_NE(StepReportText(r).find("s, estimated across 10.0 s without samples\n"),
              std::string::npos)
        << StepReportText(r);
    // Sampled throughout, nothing is said.
    const StepReport& sampled = Only(Feed({60, 80, [=](double t) { return FirstOrder(tau, t); }}));
    EXPECT_NEAR(sampled.riseGap, kTick, 1e-9);
    EXPECT_EQ(StepReportText(sampled).find("without samples"), std::string::npos);
}

TEST(StepResponse, WritesTheReportAsText) {
    StepReport r;
    r.changeSample = 1500;
    r.changeTime = 300;
    r.setPointFrom = 60;
    r.setPointTo = 80;
    r.startValue = 59.25;
    r.band = 0.5;
    r.noise = 0.094;
    r.riseTime = 11.04;
    r.overshoot = 3.4;
    r.overshootPercent = 16.2;
    r.peakTime = 7.3;
    r.settlingTime = 15.26;
    r.steadyState = TimeWindowStats::Figures{-0.012, 0.058, -0.1, 0.09, 29.8, 150};
    r.elapsed = 64;
    r.samples = 320;
    EXPECT_EQ(StepReportText(r),
              "Set point change at sample 1500: 60.00 -> 80.00 (+20.00)\n"
              "Start value: 59.25, step +20.75\n"
              "Noise: +/-0.09 (three standard deviations, from the sample-to-sample changes)\n"
              "Rise time (10 % to 90 % of the step): 11.0 s\n"
              "Overshoot: 3.40 (16.2 % of the step)\n"
              "Peak time: 7.3 s\n"
              "Settling time (within +/-0.50): 15.3 s\n"
              "Steady-state error (set point - value, last 29.8 s): -0.01, spread 0.06 (standard "
              "deviation), from -0.10 to 0.09\n"
              "Running for 64.0 s (320 samples)\n");
}

// The box beside the graph: figures read across a pause say so, settling says what it was
// judged on, and a step too small to measure says that instead of figures.
TEST(StepResponse, WritesTheBoxLines) {
    StepReport r;
    r.setPointFrom = 80;
    r.setPointTo = 70;
    r.startValue = 80;
    r.band = 0.4;
    r.noise = 0.72;
    r.riseTime = 20.44;
    r.riseGap = 5;
    r.overshoot = 1.25;
    r.overshootPercent = 12.5;
    r.peakTime = 41;
    r.peakGap = 5;
    r.settlingTime = 60.25;
    r.settlingGap = 150;
    r.onMean = true;
    r.smoothing = 2;
    r.steadyState = TimeWindowStats::Figures{0.01, 0.24, -0.5, 0.6, 30, 150};
    EXPECT_EQ(StepReportLines(r),
              (std::vector<std::string>{
                  "Rise 10\u201390 %: 20.4 s (across 5.0 s unsampled)", "Overshoot: 1.25 (12.5 %)",
                  "Peak: 41.0 s (across 5.0 s unsampled)",
                  "Settling \u00b10.40, on the 2 s mean: 60.2 s (across 150.0 s unsampled)",
                  "Error: 0.01 \u00b1 0.24"}));
    r.overshoot.reset();
    r.riseGap = r.peakGap = r.settlingGap = 0.2;
    r.onMean = false;
    EXPECT_EQ(StepReportLines(r),
              (std::vector<std::string>{"Rise 10\u201390 %: 20.4 s",
                                        "Overshoot: none (noise \u00b10.72)", "Peak: none",
                                        "Settling \u00b10.40: 60.2 s", "Error: 0.01 \u00b1 0.24"}));
    r.setPointTo = 80.25;  // within the band of 0.4
    EXPECT_EQ(StepReportLines(r)[0], "Too small to measure: +0.25 within \u00b10.40");
    r.band = 0.1;  // within the noise of 0.72
    EXPECT_EQ(StepReportLines(r)[0], "Too small to measure: +0.25 within \u00b10.72");
    EXPECT_NE(StepReportText(r).find("Step too small to measure: within the noise (+/-0.72)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace pidterm
