/*
 * Tests the temperature control at two levels: single steps of the law or the plant against
 * hand-computed numbers, and the closed loop over simulated minutes. The closed-loop tests advance
 * a RegulatorDevice with times that do not go backwards, then read its temperature, its last
 * PidOutput or its answer to GET. The single-step tests build a fresh PidController or
 * ThermalPlant for each case, because the integral, the previous error and the temperature carry
 * over from one step to the next. Nothing waits for real time, so twenty simulated minutes cost
 * only the computation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PidController.h"
#include "RegulatorDevice.h"
#include "ThermalPlant.h"

namespace pidterm {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Regulation, DefaultsReachTheSetPointWithinTwoMinutesAndStayThere) {
    RegulatorDevice device({}, {}, nullptr);  // with sensor noise, as the program runs
    ASSERT_NEAR(device.Temperature(), 22.0, 0.5);
    int reached = -1;
    // Stops at the first whole second within 0.5 degrees of the set point. If that does not happen
    // within 120 s, reached stays -1, so the single check against 20 below catches both a jump and
    // a failure to arrive.
    for (int s = 1; s <= 120 && reached < 0; ++s) {
        device.AdvanceTo(seconds(s));
        if (std::abs(device.Temperature() - 60.0) < 0.5) {
            reached = s;
        }
    }
    ASSERT_GT(reached, 20) << "should rise visibly, not jump";
    // Starts at 120 s and not at the second found above, so an overshoot right after arrival has
    // time to settle before the narrower band of 0.3 degrees applies.
    for (int s = 120; s <= 1200; ++s) {
        device.AdvanceTo(seconds(s));
        ASSERT_NEAR(device.Temperature(), 60.0, 0.3) << "at " << s << " s";
    }
}

// Both changes are larger than the default range of 10 degrees, so each begins outside the
// regulated band: 60 to 80 with the heater fully on, 80 to 40 with it off. On the way down the
// output does not go below 0, so the plant cools only by losing heat to its 22 degree
// surroundings.
TEST(Regulation, NewSetPointIsFollowedUpAndDown) {
    RegulatorDevice device({}, {}, nullptr);
    device.AdvanceTo(seconds(300));
    ASSERT_EQ(device.Receive(seconds(300), "SET_T 80 \r").answer, "OK! ");
    device.AdvanceTo(seconds(600));
    EXPECT_NEAR(device.Temperature(), 80.0, 0.3);
    ASSERT_EQ(device.Receive(seconds(600), "SET_T 40 \r").answer, "OK! ");
    device.AdvanceTo(seconds(1200));
    EXPECT_NEAR(device.Temperature(), 40.0, 0.3);
}

struct LimitCase {
    const char* name;
    RegulatorParams params;
};

class ConstituentLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ConstituentLimits, HoldAtEveryStep) {
    const RegulatorParams& p = GetParam().params;
    RegulatorDevice device(p, {}, nullptr);
    // Covers 600 simulated seconds in steps of 100 ms, so the limits are checked during the
    // warm-up from 22 degrees, on entering the range and at the settled set point, not just at the
    // end.
    for (int step = 1; step <= 6000; ++step) {
        device.AdvanceTo(milliseconds(100 * step));
        const PidOutput& out = device.LastOutput();
        ASSERT_LE(std::abs(out.p), p.propLimit) << "step " << step;
        ASSERT_LE(std::abs(out.i), p.intlLimit) << "step " << step;
        ASSERT_LE(std::abs(out.d), p.deriLimit) << "step " << step;
        ASSERT_GE(out.output, 0.0) << "step " << step;
        ASSERT_LE(out.output, p.pwmResolution) << "step " << step;
    }
}

// Small limits that ordinary errors exceed: with PG 50 an error above 2 degrees passes the P limit
// of 100, and with DG 500 a rate of 0.006 degrees a second already gives the D limit of 3.
RegulatorParams Tight() {
    RegulatorParams p;
    p.propLimit = 100;
    p.intlLimit = 50;
    p.deriLimit = 3;
    p.deriGain = 500;
    return p;
}

// The range of 250 keeps the PID law in charge from the 22 degree start. An error of 38 with PG
// 10000 gives 380000, which must be cut to the P limit of 1000 first, and the sum then to the PWM
// resolution of 255.
RegulatorParams WideRangeSmallPwm() {
    RegulatorParams p;
    p.regulationRange = 250;
    p.pwmResolution = 255;
    p.propGain = 10000;
    p.intlGain = 10000;
    return p;
}

RegulatorParams ZeroLimits() {
    RegulatorParams p;
    p.propLimit = 0;
    p.intlLimit = 0;
    p.deriLimit = 0;
    return p;
}

// The name of each row becomes part of the test name, so it must be unique within the suite and
// made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(Regulation, ConstituentLimits,
                         ::testing::Values(LimitCase{"Defaults", {}}, LimitCase{"Tight", Tight()},
                                           LimitCase{"WideRangeSmallPwm", WideRangeSmallPwm()},
                                           LimitCase{"ZeroLimits", ZeroLimits()}),
                         [](const auto& info) { return info.param.name; });

struct RangeCase {
    const char* name;
    double measured;
    double output;
};

class RegulationRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RegulationRange, DecidesBetweenFullOnPidAndOff) {
    RegulatorParams p;  // set point 60, range 10, PG 50, PL 1000, PWM 1000
    p.intlGain = 0;
    PidController pid;
    EXPECT_DOUBLE_EQ(pid.Step(p, GetParam().measured, 0.1).output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Regulation, RegulationRange,
                         ::testing::Values(RangeCase{"FarBelowIsFullyOn", 49.9, 1000.0},
                                           RangeCase{"LowerEdgeIsRegulated", 50.0, 500.0},
                                           RangeCase{"AtSetPoint", 60.0, 0.0},
                                           RangeCase{"UpperEdgeClampsToZero", 70.0, 0.0},
                                           RangeCase{"FarAboveIsOff", 70.1, 0.0}),
                         [](const auto& info) { return info.param.name; });

TEST(Regulation, IntegralIsClearedOutsideTheRange) {
    RegulatorParams p;
    PidController pid;
    for (int i = 0; i < 100; ++i) {
        pid.Step(p, 55.0, 0.1);
    }
    ASSERT_NEAR(pid.Last().i, 2 * 5.0 * 10.0, 1e-9);  // IG * e * 10 s
    // 40 is 20 degrees below the set point, outside the range of 10, so this one step must throw
    // away the 100 gathered so far. The next step back in the range then yields one step's worth,
    // 2 * 5 * 0.1 = 1, and not 101.
    EXPECT_EQ(pid.Step(p, 40.0, 0.1).i, 0.0);
    EXPECT_NEAR(pid.Step(p, 55.0, 0.1).i, 2 * 5.0 * 0.1, 1e-9);
}

struct PlantCase {
    double duty;
    double seconds;
    double expected;
};

// The expected curve is 22 + 120 * duty * (1 - exp(-t / 60)). Both step sizes must meet it within
// 1e-6, which rules out a simple Euler step: at dt 1 that would be about 0.37 degrees off after 60
// s. The runs of 6000 s last 100 time constants and so show the final value.
TEST(ThermalPlant, FollowsTheFirstOrderStepResponseWhateverTheStepSize) {
    const PlantCase cases[] = {
        {0.0, 600.0, 22.0},
        {1.0, 60.0, 22.0 + 120.0 * (1.0 - std::exp(-1.0))},
        {0.5, 6000.0, 82.0},
        {2.0, 6000.0, 142.0},  // duty beyond full counts as full
    };
    for (const PlantCase& c : cases) {
        for (const double dt : {0.1, 1.0}) {
            ThermalPlant plant({.ambient = 22.0, .noiseSigma = 0.0});
            // Rounds the number of steps, since a quotient that came out just under a whole number
            // would lose a step if it were truncated.
            for (int i = 0; i < static_cast<int>(std::lround(c.seconds / dt)); ++i) {
                plant.Step(c.duty, dt);
            }
            EXPECT_NEAR(plant.Temperature(), c.expected, 1e-6) << "duty " << c.duty << " dt " << dt;
        }
    }
}

}  // namespace
}  // namespace pidterm

namespace pidterm {
namespace {

struct LawCase {
    const char* name;
    RegulatorLaw law;
    double measured;  // set point 60, range 10, PG 50, IG 2, DG 20, PWM 1000
    double p, i, output;
};

class Laws : public ::testing::TestWithParam<LawCase> {};

// One step from rest: D is 0 at the first step, I is one step of scaleI·IG·e·dt.
TEST_P(Laws, ComputeTheirConstituentsAndOutput) {
    const LawCase& c = GetParam();
    PidController pid(c.law);
    const PidOutput out = pid.Step(RegulatorParams{}, c.measured, 0.1);
    EXPECT_DOUBLE_EQ(out.p, c.p);
    EXPECT_DOUBLE_EQ(out.i, c.i);
    EXPECT_DOUBLE_EQ(out.output, c.output);
}

// Sets what the table varies and leaves the other fields at their defaults. The scale of D needs
// no argument, as D is 0 in these one-step cases.
RegulatorLaw Law(RegulatorLaw::Kind kind, double scaleP, double scaleI, bool cools = false) {
    RegulatorLaw law;
    law.kind = kind;
    law.scaleP = scaleP;
    law.scaleI = scaleI;
    law.cools = cools;
    return law;
}

constexpr auto kRange = RegulatorLaw::Kind::Range;
constexpr auto kPid = RegulatorLaw::Kind::PidEverywhere;

INSTANTIATE_TEST_SUITE_P(
    Regulation, Laws,
    ::testing::Values(
        LawCase{"RangeFarBelowIsFullOn", Law(kRange, 1, 1), 40.0, 1000.0, 0.0, 1000.0},
        LawCase{"PidEverywhereFarBelowIsPid", Law(kPid, 0.1, 1), 40.0, 100.0, 4.0, 104.0},
        LawCase{"RangeFarAboveIsOff", Law(kRange, 1, 1), 80.0, -1000.0, 0.0, 0.0},
        LawCase{"RangeFarAboveCoolsFully", Law(kRange, 1, 1, true), 80.0, -1000.0, 0.0, -1000.0},
        LawCase{"PidEverywhereCoolsBySum", Law(kPid, 0.1, 1, true), 80.0, -100.0, -4.0, -104.0},
        LawCase{"PidEverywhereHeatOnlyClampsAtZero", Law(kPid, 0.1, 1), 80.0, -100.0, -4.0, 0.0},
        LawCase{"ScalesInTheRange", Law(kRange, 0.25, 0.5), 55.0, 62.5, 0.5, 63.0},
        LawCase{"ScaledPStillLimited", Law(kPid, 100, 1), 55.0, 1000.0, 1.0, 1000.0}),
    [](const auto& info) { return info.param.name; });

// Gains held with decimals act as the numbers they stand for: PG 12.5 as 12.5, not 125 or 12.
TEST(Regulation, DecimalGainsActAsTheValuesTheyStandFor) {
    RegulatorLaw law;
    law.kind = kPid;
    law.gainDecimals = 1;
    RegulatorParams params;
    params.propGain = 125;
    params.intlGain = 4;
    params.deriGain = 25;
    PidController pid(law);
    const PidOutput first = pid.Step(params, 55.0, 0.1);
    EXPECT_DOUBLE_EQ(first.p, 12.5 * 5);
    EXPECT_DOUBLE_EQ(first.i, 0.4 * 5 * 0.1);
    // The error falls from 5 to 4.9 in 0.1 s, a rate of -1. The tolerance is needed because 55.1
    // has no exact binary form.
    EXPECT_NEAR(pid.Step(params, 55.1, 0.1).d, 2.5 * -1.0, 1e-9);
}

TEST(Regulation, DerivativeFollowsItsScaleAndLimit) {
    RegulatorParams params;  // DG 20, DL 100
    for (const double scale : {0.5, 2.0}) {
        RegulatorLaw law;
        law.scaleD = scale;
        PidController pid(law);
        pid.Step(params, 55.0, 0.1);
        // the error falls by 0.1 degree in 0.1 s: a rate of -1 degree a second
        EXPECT_NEAR(pid.Step(params, 55.1, 0.1).d, -20.0 * scale, 1e-9);
        // The error falls by 2 degrees in 0.1 s, so D would be -200 or -800 for the two scales.
        // Both end at -100, which shows that the limit applies to the scaled value.
        EXPECT_EQ(pid.Step(params, 57.1, 0.1).d, -100.0);  // -400·scale, limited to DL
    }
}

// The uneven scales separate scaled from unscaled constituents: at an error of 5, P is 0.37 * 50 *
// 5 = 92.5 and not 250. LastOutput is read after Receive, because Receive first advances the
// device to the given time and may compute new values.
TEST(Regulation, SampleReportsTheConstituentsTheLawUsed) {
    RegulatorLaw law;
    law.scaleP = 0.37;
    law.scaleD = 3.0;
    RegulatorDevice device({}, {}, nullptr, {.noiseSigma = 0.0}, law);
    for (int s = 1; s <= 200; ++s) {
        const std::string answer = device.Receive(milliseconds(500 * s), "GET\r").answer;
        const PidOutput& out = device.LastOutput();
        const std::string expected = std::to_string(std::lround(out.p)) + ' ' +
                                     std::to_string(std::lround(out.i)) + ' ' +
                                     std::to_string(std::lround(out.d)) + ' ';
        ASSERT_TRUE(answer.ends_with(expected)) << answer << " against " << expected;
    }
}

TEST(Regulation, LoopPeriodIsASetting) {
    RegulatorLaw law;
    law.period = 0.05;
    RegulatorDevice device({}, {}, nullptr, {.noiseSigma = 0.0}, law);
    EXPECT_EQ(device.ControlPeriod(), milliseconds(50));
    device.AdvanceTo(seconds(1));
    // steps at 0, 0.05, ... 1.0: the plant is held to the end of the last one
    EXPECT_NEAR(device.Plant().Time(), 1.05, 1e-9);
}

}  // namespace
}  // namespace pidterm
