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
    for (int s = 1; s <= 120 && reached < 0; ++s) {
        device.AdvanceTo(seconds(s));
        if (std::abs(device.Temperature() - 60.0) < 0.5) {
            reached = s;
        }
    }
    ASSERT_GT(reached, 20) << "should rise visibly, not jump";
    for (int s = 120; s <= 1200; ++s) {
        device.AdvanceTo(seconds(s));
        ASSERT_NEAR(device.Temperature(), 60.0, 0.3) << "at " << s << " s";
    }
}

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

RegulatorParams Tight() {
    RegulatorParams p;
    p.propLimit = 100;
    p.intlLimit = 50;
    p.deriLimit = 3;
    p.deriGain = 500;
    return p;
}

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
    EXPECT_EQ(pid.Step(p, 40.0, 0.1).i, 0.0);
    EXPECT_NEAR(pid.Step(p, 55.0, 0.1).i, 2 * 5.0 * 0.1, 1e-9);
}

struct PlantCase {
    double duty;
    double seconds;
    double expected;
};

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
            for (int i = 0; i < static_cast<int>(std::lround(c.seconds / dt)); ++i) {
                plant.Step(c.duty, dt);
            }
            EXPECT_NEAR(plant.Temperature(), c.expected, 1e-6) << "duty " << c.duty << " dt " << dt;
        }
    }
}

}  // namespace
}  // namespace pidterm
