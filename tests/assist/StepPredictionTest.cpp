// The predicted step against closed forms of simple closed loops.

#include <gtest/gtest.h>

#include <cmath>

#include "SimulatedRun.h"
#include "StepPrediction.h"

namespace pidterm {
namespace {

constexpr double kPeriod = 0.02;

RegulatorSettings Wide(double pg) {
    RegulatorSettings s = test::RunPlan::Settings(pg, 0, 0);
    s.propLimit = 1e6;
    s.intlLimit = 1e6;
    s.range = 1e6;
    s.fullOutput = 1e6;
    return s;
}

// Under P alone (the integral holding the rest output) a first-order oven without dead time
// answers in first order too: towards (y0 + K Kp to) / (1 + K Kp) with time constant
// T / (1 + K Kp).
TEST(StepPrediction, proportionalAloneOnOneLagFollowsTheClosedForm) {
    const OvenModel oven{0.1, 60, 0, 0, 22};
    const double kp = 2 * 10;  // a scale of 2 on Prop_Gain 10
    const PredictedStep step{60, 80, 60, kPeriod, 300};
    const Prediction p = PredictStep(oven, Wide(10), {2, 1, 1}, step);
    const double loop = oven.gain * kp;
    const double final = (60 + loop * 80) / (1 + loop);
    const double tau = oven.lag / (1 + loop);
    for (const double t : {5.0, 20.0, 60.0, 200.0}) {
        const double expected = final + (60 - final) * std::exp(-t / tau);
        EXPECT_NEAR(p.temperature[static_cast<std::size_t>(t / kPeriod)], expected, 0.05) << t;
    }
    // The same step-response code as the measured step: a first order rises from 10 % to 90 %
    // in tau ln 9, here of the response's own step (final - start) against the set point's.
    ASSERT_TRUE(p.report.startValue);
    EXPECT_FALSE(p.report.riseTime);   // it never reaches 90 % of the way to 80
    EXPECT_FALSE(p.report.overshoot);  // none: it never passes the set point
}

// Below the range the output is full: the oven heats towards ambient + K full until it is within
// the range of the set point, at T ln((yFull - y0) / (yFull - (to - range))).
TEST(StepPrediction, fullOutputBelowTheRange) {
    const OvenModel oven{0.1, 60, 0, 0, 22};
    RegulatorSettings s = test::RunPlan::Settings(50, 2, 0);
    const PredictedStep step{60, 80, 60, kPeriod, 120};
    const Prediction p = PredictStep(oven, s, {1, 1, 1}, step);
    const double full = 22 + 0.1 * 1000;
    const double entry = oven.lag * std::log((full - 60) / (full - 70));
    const auto k = static_cast<std::size_t>(entry / kPeriod);
    EXPECT_EQ(p.output[k - 5], 1000);
    EXPECT_LT(p.output[k + 5], 1000);
}

// Under full output from the change on, a dead time delays the answer by itself (until the
// output changes, 10.55 s into the quick oven's answer: 60 ln(62 / 52), at 0.02 s steps).
TEST(StepPrediction, deadTimeShiftsTheAnswer) {
    const OvenModel quick{0.1, 60, 0, 0, 22};
    OvenModel late = quick;
    late.deadTime = 4;
    const RegulatorSettings s = test::RunPlan::Settings(0, 0, 0);
    const PredictedStep step{60, 80, 60, kPeriod, 60};
    const Prediction a = PredictStep(quick, s, {1, 1, 1}, step);
    const Prediction b = PredictStep(late, s, {1, 1, 1}, step);
    const std::size_t shift = 200;  // 4 s
    for (std::size_t k = 0; k < 520; k += 40)
        EXPECT_NEAR(b.temperature[k + shift], a.temperature[k], 1e-9) << k;
}

// With noise the law acts on noisy readings while the figures are the oven's own: the report
// reads the oven's temperature (no noise in it), so a noise as wide as the band does not hold
// the settling back; and the curve to draw stays the noise-free one.
TEST(StepPrediction, noiseActsThroughTheLawAndTheFiguresAreTheOvens) {
    const OvenModel oven{0.1, 60, 0, 0, 22};
    RegulatorSettings s = Wide(10);  // a loop gain of 1, the integral time the lag
    s.intlGain = 17;
    PredictedStep step{60, 80, 60, 0.2, 600};
    const Prediction clean = PredictStep(oven, s, {1, 0.01, 1}, step);
    step.noise = 0.3;
    step.resolution = 1.0 / 16;
    const Prediction noisy = PredictStep(oven, s, {1, 0.01, 1}, step);
    EXPECT_EQ(noisy.temperature, clean.temperature);
    EXPECT_LT(noisy.report.noise, 0.1);  // the oven's own wander, not the readings' 3 sigma
    EXPECT_EQ(noisy.noiseFree.settlingTime, clean.report.settlingTime);
    ASSERT_TRUE(noisy.report.settlingTime && clean.report.settlingTime);
    EXPECT_NEAR(*noisy.report.settlingTime, *clean.report.settlingTime,
                0.05 * *clean.report.settlingTime);
    ASSERT_TRUE(noisy.report.riseTime && clean.report.riseTime);
    EXPECT_NEAR(*noisy.report.riseTime, *clean.report.riseTime, 2);
}

// A peak that grazes the settling band settles at once or after another pass by a hair, more
// finely than a fitted model tells: the spread of the settling times shows it (the tc search
// steps away from such gains); a peak well clear of the band and an answer without one agree.
TEST(StepPrediction, aPeakGrazingTheBandShowsInTheSettlingSpread) {
    struct Row {
        double propGain, intlGain;
        bool grazes;
    };
    const OvenModel oven{0.12, 60.3, 0, 3, 22};
    for (const Row row : {Row{74, 3, true}, Row{60, 1, false}, Row{84, 6, false}}) {
        RegulatorSettings s = test::RunPlan::Settings(row.propGain, row.intlGain, 0);
        s.range = 30;
        PredictedStep step{60, 80, 60, 0.2, 900};
        step.noise = 0.05;
        step.resolution = 1.0 / 16;
        const Prediction p = PredictStep(oven, s, {0.5, 0.25, 2}, step);
        const std::vector<double>& t = p.noisySettling;
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back() > 1.5 * t.front(), row.grazes)
            << row.propGain << " / " << row.intlGain << ": " << t.front() << " to " << t.back()
            << ", overshoot " << p.report.overshootPercent.value_or(0);
    }
}

TEST(StepPrediction, readingResolutionIsTheLeastStepBetweenReadings) {
    const std::vector<double> sixteenths{60, 60.0625, 60.25, 60.0625, 59.875};
    EXPECT_DOUBLE_EQ(ReadingResolution(sixteenths), 0.0625);
    EXPECT_EQ(ReadingResolution(std::vector<double>{21.5, 21.5}), 0);
}

// A limit of 0 holds its constituent at 0, as the regulator does: P alone (the integral held at
// 0 from the start) settles where the closed form puts it, short of the set point.
TEST(StepPrediction, aLimitOfZeroHoldsItsConstituentAtZero) {
    const OvenModel oven{0.1, 60, 0, 0, 22};
    RegulatorSettings s = Wide(10);
    s.intlGain = 1;
    s.intlLimit = 0;
    const PredictedStep step{60, 80, 60, kPeriod, 600};
    const Prediction p = PredictStep(oven, s, {1, 1, 1}, step);
    const double loop = oven.gain * 10;
    EXPECT_NEAR(p.temperature.back(), (oven.ambient + loop * 80) / (1 + loop), 0.05);
}

// A step as wide as the regulation range settles in about 35 s on some seeds of the true oven
// and only after some 230 s on others, as the readings' noise at the range's edge falls; the
// noisy runs show both, and the row's settling time is then in doubt. A few runs apart (within
// the outer tenths) or a spread within a factor of two are not.
TEST(StepPrediction, noisyRunsSettlingAtTwoTimesFarApartAreASpread) {
    const double never = INFINITY;
    const struct {
        std::vector<double> settling;
        bool spread;
    } rows[] = {
        {std::vector<double>(45, 220), false},
        {{35, 36, 37, 38, 39, 220, 221, 222, 223, 224}, true},
        {{35, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224}, false},   // one fast run of 11
        {{120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 230}, false},  // within a factor 2
        {{40, 41, 42, 43, 44, never, never, never, never, never}, true},
        {{40, 41, 42}, false},  // too few to tell
    };
    for (const auto& row : rows) {
        Prediction p;
        p.noisySettling = row.settling;
        EXPECT_EQ(SettlingSpread(p).has_value(), row.spread)
            << row.settling.front() << " .. " << row.settling.back();
    }
}

}  // namespace
}  // namespace pidterm
