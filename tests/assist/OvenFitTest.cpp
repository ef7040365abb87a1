// The oven's identification against temperatures computed here in closed form from known ovens,
// with the noise and the sixteenths of degree the regulator reads in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "OvenFit.h"

namespace pidterm {
namespace {

constexpr double kPeriod = 0.2;

struct Oven {
    double gain;
    double lag;
    double secondLag;
    double deadTime;
    double ambient = 22;
};

// The unit step response of the lag(s), t after the output changed (the dead time gone).
double UnitStep(const Oven& o, double t) {
    if (t <= 0) return 0;
    if (o.secondLag == 0) return 1 - std::exp(-t / o.lag);
    return 1 - (o.lag * std::exp(-t / o.lag) - o.secondLag * std::exp(-t / o.secondLag)) /
                   (o.lag - o.secondLag);
}

struct Record {
    std::vector<double> output;
    std::vector<double> temperature;
};

// At rest under 300 counts, full output from 30 s on, 450 counts from 30 + 1.5 T + L on, until
// 3 T + 2 L after the first change: each output change adds its own closed-form step.
Record Closed(const Oven& o, double noise, unsigned seed) {
    struct Change {
        double at;
        double by;
    };
    const double second = 30 + 1.5 * (o.lag + o.secondLag) + o.deadTime;
    const std::vector<Change> changes{{30, 700}, {second, -550}};
    const double end = 30 + 3 * (o.lag + o.secondLag) + 2 * o.deadTime;
    std::mt19937 random(seed);
    std::normal_distribution<double> scatter(0, noise > 0 ? noise : 1e-9);
    Record r;
    for (double t = 0; t < end; t += kPeriod) {
        double output = 300;
        double y = o.ambient + o.gain * 300;
        for (const Change& c : changes) {
            if (t >= c.at - 1e-9) output += c.by;
            y += o.gain * c.by * UnitStep(o, t - c.at - o.deadTime);
        }
        if (noise > 0) y += scatter(random);
        r.output.push_back(output);
        r.temperature.push_back(std::round(y * 16) / 16);
    }
    return r;
}

struct Case {
    const char* name;
    Oven oven;
};

double MeanOf(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

double ScatterOf(const std::vector<double>& v) {
    const double mean = MeanOf(v);
    double sum = 0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt(sum / static_cast<double>(v.size() - 1));
}

// Under white noise the fit's own standard errors are what its K, T and L scatter by over noisy
// steps of the same oven (40 of them: the scatter itself is known within some 11 %). The noise is
// a degree, so that L's error is not hidden by its grid of 0.2 s (at a tenth of a degree the
// dead time found moves by less than one step, and K and T with it).
TEST(OvenFitUncertainty, theStandardErrorsOfKTAndLAreTheScatterOfTheirFitsOverNoisySteps) {
    const Oven o{0.1, 60, 0, 6.1};
    std::vector<double> gains, lags, deadTimes, sigmaGain, sigmaLag, sigmaDeadTime;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        const Record r = Closed(o, 1.0, seed);
        const OvenFit fit = FitOven(r.output, r.temperature, kPeriod);
        ASSERT_TRUE(fit.Explains()) << fit.problem;
        ASSERT_FALSE(fit.twoLags) << seed;
        ASSERT_TRUE(fit.firstOrder.uncertainty) << seed;
        gains.push_back(fit.firstOrder.model.gain);
        lags.push_back(fit.firstOrder.model.lag);
        sigmaGain.push_back(fit.firstOrder.uncertainty->gain * fit.firstOrder.model.gain);
        sigmaLag.push_back(fit.firstOrder.uncertainty->lag * fit.firstOrder.model.lag);
        deadTimes.push_back(fit.firstOrder.model.deadTime);
        sigmaDeadTime.push_back(fit.firstOrder.uncertainty->deadTime);
    }
    EXPECT_NEAR(MeanOf(sigmaGain) / ScatterOf(gains), 1, 0.3)
        << MeanOf(sigmaGain) << " against " << ScatterOf(gains);
    EXPECT_NEAR(MeanOf(sigmaLag) / ScatterOf(lags), 1, 0.3)
        << MeanOf(sigmaLag) << " against " << ScatterOf(lags);
    EXPECT_NEAR(MeanOf(sigmaDeadTime) / ScatterOf(deadTimes), 1, 0.3)
        << MeanOf(sigmaDeadTime) << " against " << ScatterOf(deadTimes);
}

class FirstOrderOven : public ::testing::TestWithParam<Case> {};

TEST_P(FirstOrderOven, gainLagAndDeadTimeWithinTheirBoundsUnderNoise) {
    const Oven& o = GetParam().oven;
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Record r = Closed(o, 0.1, seed);
        const OvenFit fit = FitOven(r.output, r.temperature, kPeriod);
        ASSERT_TRUE(fit.Explains())
            << fit.problem << " K " << fit.firstOrder.model.gain << " T "
            << fit.firstOrder.model.lag << " L " << fit.firstOrder.model.deadTime;
        EXPECT_FALSE(fit.twoLags);
        const OvenModel& m = fit.Chosen().model;
        EXPECT_NEAR(m.gain, o.gain, 0.03 * o.gain);
        EXPECT_NEAR(m.lag, o.lag, 0.05 * o.lag);
        EXPECT_NEAR(m.deadTime, o.deadTime, std::max(0.4, 0.1 * o.deadTime));
        EXPECT_NEAR(m.ambient, o.ambient, 1.0);
        // What is left is the noise put in (0.1, and the reading's sixteenths).
        EXPECT_NEAR(fit.Chosen().residual, 0.1, 0.02);
        EXPECT_NEAR(fit.noise, 0.1, 0.02);
    }
}

INSTANTIATE_TEST_SUITE_P(DeadTimeToLag, FirstOrderOven,
                         ::testing::Values(Case{"short", {0.12, 60, 0, 3}},
                                           Case{"middle", {0.12, 60, 0, 18.4}},
                                           Case{"long", {0.05, 40, 0, 40}},
                                           Case{"none", {0.08, 30, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OvenFit, twoLagsFoundWhereOneLeavesMoreThanTheNoise) {
    const Oven o{0.12, 60, 20, 2};
    const Record r = Closed(o, 0.05, 7);
    const OvenFit fit = FitOven(r.output, r.temperature, kPeriod);
    ASSERT_TRUE(fit.Explains()) << fit.problem;
    ASSERT_TRUE(fit.twoLags);
    const OvenModel& m = fit.twoLags->model;
    EXPECT_NEAR(m.gain, o.gain, 0.03 * o.gain);
    EXPECT_NEAR(m.lag, o.lag, 0.15 * o.lag);
    EXPECT_NEAR(m.secondLag, o.secondLag, 0.3 * o.secondLag);
    EXPECT_LT(fit.twoLags->residual, 0.08);
}

// A pause in sampling right after the output's rise, its temperatures a straight line across:
// marked as bridged, they do not pull the lag or the gain away from the oven's.
TEST(OvenFit, temperaturesBridgedAcrossAPauseAreLeftOut) {
    const Oven o{0.12, 30, 0, 0};
    Record r = Closed(o, 0.04, 5);
    const auto from = static_cast<std::size_t>(29 / kPeriod);
    const auto to = static_cast<std::size_t>(36 / kPeriod);
    std::vector<std::uint8_t> bridged(r.temperature.size(), 0);
    for (std::size_t k = from + 1; k < to; ++k) {
        const double w = static_cast<double>(k - from) / static_cast<double>(to - from);
        r.temperature[k] = r.temperature[from] + w * (r.temperature[to] - r.temperature[from]);
        bridged[k] = 1;
    }
    const OvenFit fit = FitOven(r.output, r.temperature, kPeriod, {}, bridged);
    ASSERT_TRUE(fit.Explains()) << fit.problem;
    const OvenModel& m = fit.firstOrder.model;
    EXPECT_NEAR(m.gain, o.gain, 0.03 * o.gain);
    EXPECT_NEAR(m.lag, o.lag, 0.05 * o.lag);
    EXPECT_NEAR(m.deadTime, 0, 0.4);
    EXPECT_LT(fit.firstOrder.residual, 0.06);
    const OvenFit unmarked = FitOven(r.output, r.temperature, kPeriod);
    EXPECT_GT(unmarked.firstOrder.residual, 2 * fit.firstOrder.residual);
}

// The output's unit (PWM_RES 255, 1000, 65535 or finer) changes the gain's and nothing else: the
// least squares are solved on columns of like size.
TEST(OvenFit, theOutputsUnitScalesTheGainAlone) {
    const Oven o{0.12, 60, 0, 6};
    const Record r = Closed(o, 0.05, 11);
    const OvenFit base = FitOven(r.output, r.temperature, kPeriod);
    ASSERT_TRUE(base.Explains()) << base.problem;
    for (const double unit : {0.255, 65.535, 1e4, 1e6, 1e9}) {
        std::vector<double> output = r.output;
        for (double& u : output)
            u *= unit;
        const OvenFit fit = FitOven(output, r.temperature, kPeriod);
        ASSERT_TRUE(fit.Explains()) << unit << ": " << fit.problem;
        const OvenModel& m = fit.firstOrder.model;
        EXPECT_NEAR(m.gain * unit, base.firstOrder.model.gain, 1e-4 * o.gain) << unit;
        EXPECT_NEAR(m.lag, base.firstOrder.model.lag, 1e-3 * o.lag) << unit;
        EXPECT_NEAR(m.deadTime, base.firstOrder.model.deadTime, 1e-9) << unit;
        EXPECT_NEAR(m.ambient, base.firstOrder.model.ambient, 1e-3) << unit;
        EXPECT_NEAR(fit.firstOrder.residual, base.firstOrder.residual, 1e-4) << unit;
    }
}

TEST(OvenFit, aTemperatureThatDoesNotFollowTheOutputIsNotExplained) {
    Record r = Closed({0.12, 60, 0, 5}, 0.1, 3);
    for (std::size_t k = 0; k < r.temperature.size(); ++k)
        r.temperature[k] = 60 + 5 * std::sin(static_cast<double>(k) * kPeriod / 7);
    EXPECT_FALSE(FitOven(r.output, r.temperature, kPeriod).Explains());
}

TEST(OvenFit, anOutputThatNeverChangedIdentifiesNothing) {
    const std::vector<double> output(500, 400);
    std::vector<double> temperature(500, 70);
    const OvenFit fit = FitOven(output, temperature, kPeriod);
    EXPECT_FALSE(fit.Explains());
    EXPECT_NE(fit.problem.find("did not change"), std::string::npos);
}

TEST(OvenFit, tooFewSamplesAreSaidSo) {
    const std::vector<double> output{1, 2, 3};
    EXPECT_FALSE(FitOven(output, output, kPeriod).Explains());
}

// A step whose start lies at the regulation range's edge: from 30 s until the oven answers (L and
// 0.4 s more) the regulator switches between full output and its law (400) at each of its loops
// (25 a second), half the time each, then holds 450. The samples' outputs show full at 27 % of
// them, as readings in sixteenths showed the regulator's finer ones outside the range; those
// periods are marked where `marked`.
struct EdgeRecord {
    Record record;
    std::vector<std::uint8_t> unknown;
};

EdgeRecord AtTheEdge(const Oven& o, unsigned seed) {
    constexpr double kLoop = 0.04;
    std::mt19937 random(seed);
    std::bernoulli_distribution half(0.5), shown(0.27);
    std::normal_distribution<double> scatter(0, 0.05);
    const double edgeEnd = 30 + o.deadTime + 0.4;
    // The output's changes, each adding its closed-form step.
    std::vector<std::pair<double, double>> changes;
    double output = 300;
    for (double t = 30; t < edgeEnd - 1e-9; t += kLoop) {
        const double next = half(random) ? 1000 : 400;
        changes.emplace_back(t, next - output);
        output = next;
    }
    changes.emplace_back(edgeEnd, 450 - output);
    EdgeRecord r;
    for (double t = 0; t < 30 + 4 * o.lag; t += kPeriod) {
        double y = o.ambient + o.gain * 300;
        for (const auto& [at, by] : changes)
            y += o.gain * by * UnitStep(o, t - at - o.deadTime);
        const bool edge = t >= 30 - 1e-9 && t < edgeEnd - 1e-9;
        r.record.output.push_back(t < 30 - 1e-9 ? 300 : edge ? (shown(random) ? 1000 : 400) : 450);
        r.record.temperature.push_back(std::round((y + scatter(random)) * 16) / 16);
        r.unknown.push_back(edge ? 1 : 0);
    }
    return r;
}

TEST(OvenFit, anOutputNotKnownAtTheRangesEdgeHasItsMeanFittedWhereTakenAsHeldItMisreadsTheOven) {
    const Oven o{0.12, 60, 0, 6};
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const EdgeRecord r = AtTheEdge(o, seed);
        const OvenFit fitted =
            FitOven(r.record.output, r.record.temperature, kPeriod, {}, {}, r.unknown);
        const OvenModel& m = fitted.firstOrder.model;
        EXPECT_EQ(fitted.unknownOutputs, 32u);
        EXPECT_NEAR(m.gain, o.gain, 0.03 * o.gain) << seed;
        EXPECT_NEAR(m.lag, o.lag, 0.05 * o.lag) << seed;
        EXPECT_NEAR(m.deadTime, o.deadTime, 0.6) << seed;
        // The same samples taken as held: the fixture shows the fault.
        const OvenModel held =
            FitOven(r.record.output, r.record.temperature, kPeriod).firstOrder.model;
        EXPECT_GT(std::abs(held.deadTime - o.deadTime), 0.6) << seed << " L " << held.deadTime;
    }
}

// A regulator that keeps crossing the range's edge: the first four stretches have their mean
// output fitted (and are counted for the note), the later ones are taken as held.
TEST(OvenFit, onlyTheFirstFourStretchesOfUnknownOutputAreFittedAndCounted) {
    const Oven o{0.12, 60, 0, 6};
    const Record r = Closed(o, 0.05, 1);
    std::vector<std::uint8_t> unknown(r.output.size(), 0);
    for (std::size_t stretch = 0; stretch < 6; ++stretch)
        for (std::size_t k = 200 + 50 * stretch; k < 203 + 50 * stretch; ++k)
            unknown[k] = 1;
    unknown[204] = 1;  // within 0.5 s of the first stretch: joins it
    const OvenFit fit = FitOven(r.output, r.temperature, kPeriod, {}, {}, unknown);
    EXPECT_EQ(fit.unknownOutputs, 4 * 3 + 1u);
    EXPECT_TRUE(fit.Explains()) << fit.problem;
    EXPECT_NEAR(fit.firstOrder.model.gain, o.gain, 0.03 * o.gain);
}

}  // namespace
}  // namespace pidterm
