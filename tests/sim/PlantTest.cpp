/*
 * Compares ThermalPlant with formulas worked out independently of it. Step advances the oven under
 * a duty, and Temperature is then held against a closed form or a hand-worked steady value,
 * covering dead time, one or two lags, temperature-dependent gain and timed disturbances. The
 * noise and spike tests call Measure alone on an oven resting at ambient, so the deviation from
 * ambient is the measurement error itself, and they judge it by its statistics.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ThermalPlant.h"

namespace pidterm {
namespace {

constexpr double kAmbient = 22.0;

// The textbook step responses, from ambient, of an output step `duty` at t = 0.
double FirstOrderStep(double t, double k, double tau, double dead, double duty) {
    // With k = 120, tau = 60 and duty 1, the oven is at 22 + 120 · 0.632 = 97.9 degrees 60 s after
    // the dead time.
    const double s = t - dead;
    return s <= 0.0 ? kAmbient : kAmbient + k * duty * (1.0 - std::exp(-s / tau));
}

double TwoLagStep(double t, double k, double t1, double t2, double dead, double duty) {
    const double s = t - dead;
    if (s <= 0.0) return kAmbient;
    // The general form divides by t1 - t2, so equal lags need its limit instead. The exact
    // comparison is enough because both values come straight from the literals of a case, as in
    // TwoEqualLags.
    const double shape = t1 == t2
                             ? 1.0 - (1.0 + s / t1) * std::exp(-s / t1)
                             : 1.0 - (t1 * std::exp(-s / t1) - t2 * std::exp(-s / t2)) / (t1 - t2);
    return kAmbient + k * duty * shape;
}

// t1, t2, dead and dt are in seconds; t2 = 0 means no second lag and selects the first-order
// formula.
struct StepCase {
    const char* name;
    double k, t1, t2, dead, duty, dt;
};

class StepResponse : public ::testing::TestWithParam<StepCase> {};

// Every sample of the simulated step response lies within 0.01 degree of the closed form, and
// before the dead time has passed the oven has not moved at all.
TEST_P(StepResponse, MatchesTheClosedFormAtEverySample) {
    const StepCase& c = GetParam();
    ThermalPlant plant({.ambient = kAmbient,
                        .timeConstant = c.t1,
                        .gain = c.k,
                        .noiseSigma = 0.0,
                        .sensorLag = c.t2,
                        .deadTime = c.dead});
    // Runs for eight times the sum of lags and dead time, long enough to settle: FopdtLongSteps
    // takes 8 · 67.3 / 5 = 107.68, rounded to 108 steps.
    const int steps = static_cast<int>(std::lround(8.0 * (c.t1 + c.t2 + c.dead) / c.dt));
    for (int i = 1; i <= steps; ++i) {
        plant.Step(c.duty, c.dt);
        // Multiplied out instead of summed step by step, so rounding errors do not pile up in the
        // expected curve.
        const double t = i * c.dt;
        const double expected = c.t2 > 0.0 ? TwoLagStep(t, c.k, c.t1, c.t2, c.dead, c.duty)
                                           : FirstOrderStep(t, c.k, c.t1, c.dead, c.duty);
        ASSERT_NEAR(plant.Temperature(), expected, 0.01) << "at " << t << " s";
        // The margin leaves out a step that ends on the dead time itself, where rounding could put
        // t on either side. Before that, equality is exact: even a tiny movement fails.
        if (t < c.dead - 1e-9) {
            ASSERT_EQ(plant.Temperature(), kAmbient) << "moved before L, " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plant, StepResponse,
                         ::testing::Values(
                             // L/T from 0.05 to 1, dead times on and off the step grid
                             StepCase{"FopdtLt005", 120.0, 60.0, 0.0, 3.0, 1.0, 0.1},
                             StepCase{"FopdtLt02OffGrid", 120.0, 60.0, 0.0, 12.05, 0.5, 0.1},
                             StepCase{"FopdtLt1", 80.0, 30.0, 0.0, 30.0, 1.0, 0.2},
                             StepCase{"FopdtLongSteps", 120.0, 60.0, 0.0, 7.3, 0.3, 5.0},
                             StepCase{"NoDeadTime", 120.0, 60.0, 0.0, 0.0, 1.0, 0.1},
                             StepCase{"TwoLags", 120.0, 60.0, 20.0, 5.0, 1.0, 0.1},
                             StepCase{"TwoEqualLags", 100.0, 30.0, 30.0, 2.5, 0.8, 0.1},
                             StepCase{"SensorSlowerThanOven", 100.0, 10.0, 40.0, 0.0, 1.0, 0.1}),
                         [](const auto& info) { return info.param.name; });

TEST(Plant, CoolsBelowAmbientOnlyWhenNotHeatOnly) {
    for (const bool heatOnly : {true, false}) {
        ThermalPlant plant({.ambient = kAmbient, .noiseSigma = 0.0, .heatOnly = heatOnly});
        for (int i = 0; i < 6000; ++i)
            plant.Step(-1.0, 0.1);
        if (heatOnly) {
            EXPECT_EQ(plant.Temperature(), kAmbient) << "a heat-only oven was cooled";
        } else {
            // Full negative duty settles at 22 - 120 = -98 degrees; the 120 is the configuration's
            // default gain, which this test does not set.
            EXPECT_NEAR(plant.Temperature(), kAmbient - 120.0, 0.01);
        }
    }
}

struct SteadyCase {
    const char* name;
    double duty;
    double expected;  // worked out by hand from K(θ) in the comment of each row
};

class ChangingGain : public ::testing::TestWithParam<SteadyCase> {
protected:
    // K = 200 falls 30 % from 50 to 200 degrees: K(θ) = 200 (1 - 0.3 (θ - 50) / 150) between
    // them.
    static ThermalPlantConfig Oven() {
        // lagChange does not enter the expected values: a lag decides how fast the oven settles,
        // not where.
        return {.ambient = kAmbient,
                .timeConstant = 60.0,
                .gain = 200.0,
                .noiseSigma = 0.0,
                .gainChange = -0.3,
                .lagChange = -0.5,
                .changeFrom = 50.0,
                .changeTo = 200.0};
    }
};

TEST_P(ChangingGain, SettlesWhereTheGainAtThatTemperatureHoldsIt) {
    ThermalPlant plant(Oven());
    // 36000 steps of 0.1 s are 3600 s, sixty times the 60 s time constant.
    for (int i = 0; i < 36000; ++i)
        plant.Step(GetParam().duty, 0.1);
    EXPECT_NEAR(plant.Temperature(), GetParam().expected, 0.01);
}

// Switched on at rest under a duty, the oven starts where that duty holds it (not where the
// gain at the ambient would) and stays there; RestingDuty gives that duty back.
TEST_P(ChangingGain, SwitchedOnAtRestUnderADutyItStartsAndStaysWhereItHoldsIt) {
    ThermalPlantConfig config = Oven();
    config.startDuty = GetParam().duty;
    ThermalPlant plant(config);
    // Read before the first Step, so this tests the starting temperature alone.
    EXPECT_NEAR(plant.Temperature(), GetParam().expected, 1e-9);
    for (int i = 0; i < 600; ++i)
        plant.Step(GetParam().duty, 0.1);
    EXPECT_NEAR(plant.Temperature(), GetParam().expected, 1e-6);
    // Given a fresh Oven() without the startDuty, so the duty has to be worked out from the
    // temperature.
    EXPECT_NEAR(RestingDuty(Oven(), GetParam().expected), GetParam().duty, 1e-9);
}

// InTheSpan gives 132 / 1.2 = 110 degrees. Check: K(110) = 200 · (1 - 0.3 · 60 / 150) = 176, and
// 22 + 176 · 0.5 = 110. FullOutput gives about 172.9, where an unchanged gain of 200 would give
// 222.
INSTANTIATE_TEST_SUITE_P(Plant, ChangingGain,
                         ::testing::Values(SteadyCase{"BelowTheSpan", 0.1,
                                                      42.0},  // 22 + 200·0.1, below 50
                                                              // θ - 22 = (200 - 0.4 (θ - 50)) u → θ
                                                              // = (22 + 220 u) / (1 + 0.4 u)
                                           SteadyCase{"InTheSpan", 0.5, (22.0 + 110.0) / 1.2},
                                           SteadyCase{"FullOutput", 1.0, 242.0 / 1.4}),
                         [](const auto& info) { return info.param.name; });

TEST(Plant, AmbientStepIsFollowedWithTheTimeConstant) {
    ThermalPlant plant({.ambient = kAmbient,
                        .timeConstant = 60.0,
                        .noiseSigma = 0.0,
                        .disturbances = {{100.0, Disturbance::Kind::Ambient, 12.0}}});
    for (int i = 1; i <= 4000; ++i) {
        plant.Step(0.0, 0.1);
        const double t = i * 0.1;
        // The heater is off, so only the ambient acts: 60 s after the step the oven is at 12 + 10
        // · 0.368 = 15.7 degrees.
        const double expected = t <= 100.0 ? kAmbient : 12.0 + 10.0 * std::exp(-(t - 100.0) / 60.0);
        ASSERT_NEAR(plant.Temperature(), expected, 1e-9) << "at " << t;
    }
}

TEST(Plant, OpenDoorLowersTheSteadyTemperatureAndClosingRestoresIt) {
    // Open at 1000 s with half as much loss again, closed at 3000 s.
    ThermalPlant plant({.ambient = kAmbient,
                        .timeConstant = 60.0,
                        .gain = 120.0,
                        .noiseSigma = 0.0,
                        .disturbances = {{1000.0, Disturbance::Kind::Door, 0.5},
                                         {3000.0, Disturbance::Kind::Door, 0.0}}});
    // Takes an absolute time and steps on from where the plant is, so calls must go forward in
    // time; an earlier t would take no step.
    const auto runTo = [&](double t) {
        for (auto n = std::lround((t - plant.Time()) / 0.1); n > 0; --n)
            plant.Step(0.5, 0.1);
        return plant.Temperature();
    };
    const double open = kAmbient + 60.0 * (1.0 - std::exp(-1000.0 / 60.0));
    EXPECT_NEAR(runTo(1000.0), open, 1e-6);
    // Half as much loss again makes the oven settle at 60 / 1.5 = 40 degrees above ambient and
    // approach it 1.5 times as fast. After 40 s the exponent is -1, giving about 62 + 20 · 0.368 =
    // 69.4 degrees.
    EXPECT_NEAR(runTo(1000.0 + 40.0),
                kAmbient + 40.0 + (open - kAmbient - 40.0) * std::exp(-1.5 * 40.0 / 60.0), 1e-6);
    EXPECT_NEAR(runTo(3000.0), kAmbient + 40.0, 1e-6);  // K u / (1 + 0.5)
    EXPECT_NEAR(runTo(5000.0), kAmbient + 60.0, 1e-6);
}

// Divides by n - 1, so it needs at least two values. The mean goes out through the reference.
double StandardDeviation(const std::vector<double>& values, double& mean) {
    mean = 0.0;
    for (const double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double sum = 0.0;
    for (const double v : values)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(values.size() - 1));
}

TEST(Plant, NoiseHasTheGivenSigma) {
    for (const double sigma : {0.1, 0.2}) {
        ThermalPlant plant({.ambient = kAmbient, .noiseSigma = sigma, .seed = 5});
        std::vector<double> errors;
        for (int i = 0; i < 40000; ++i)
            errors.push_back(plant.Measure(0.1) - kAmbient);
        double mean = 0.0;
        // 40000 draws: the estimate's relative error is about 1/sqrt(2·40000) = 0.35 %.
        EXPECT_NEAR(StandardDeviation(errors, mean), sigma, 0.02 * sigma);
        // The mean of 40000 draws has a standard error of sigma / 200, so this allows five of
        // them. The call above has to come first, since it fills in mean.
        EXPECT_NEAR(mean, 0.0, 5.0 * sigma / 200.0);
    }
}

TEST(Plant, SpikesComeAtTheirRateWithTheirSize) {
    // 0.5 spikes a second read every 0.1 s: 5 % of 40000 readings, 2000 ± 44.
    ThermalPlant plant(
        {.ambient = kAmbient, .noiseSigma = 0.0, .spikeRate = 0.5, .spikeSize = 4.0});
    int up = 0;
    int down = 0;
    for (int i = 0; i < 40000; ++i) {
        const double error = plant.Measure(0.1) - kAmbient;
        // A reading is either exact or off by the full spike size in one direction; a spike of
        // another size fails at once.
        ASSERT_TRUE(error == 0.0 || std::abs(std::abs(error) - 4.0) < 1e-12) << error;
        (error > 0 ? up : down) += error != 0.0;
    }
    // Both limits of 200 are about 4.5 standard deviations, as up minus down also scatters by
    // about the square root of 2000 when the two directions are equally likely.
    EXPECT_NEAR(up + down, 2000, 200);
    EXPECT_NEAR(up, down, 200);
}

}  // namespace
}  // namespace pidterm
