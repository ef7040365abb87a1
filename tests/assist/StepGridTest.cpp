// A step's samples put on the fit's uniform grid: the pause SAVE leaves at the change bridged,
// the output held, and the new set point's output from when the regulator took it.

#include <gtest/gtest.h>

#include "StepGrid.h"

namespace pidterm {
namespace {

// Samples every second from 0 to 9 at set point 50, a pause, then every second from `resume`
// to 29 at 60; the temperature rises by 0.1 a second. The regulator's P is the error (I and D
// 0) inside a range of 6, so its output reads full far below the set point and P near it.
RunSamples PausedRun(double resume) {
    RunSamples run;
    RegulatorSettings s;
    s.range = 6;
    s.fullOutput = 1000;
    run.settings = {s};
    for (int t = 0; t < 30; ++t) {
        if (t >= 10 && t < resume) continue;
        const double temperature = 52 + 0.1 * t;
        const double setPoint = t < 10 ? 50 : 60;
        run.seconds.push_back(t);
        run.temperature.push_back(temperature);
        run.setPoint.push_back(setPoint);
        run.proportional.push_back(setPoint - temperature);
        run.integral.push_back(0);
        run.differential.push_back(0);
        run.settingsIndex.push_back(0);
    }
    return run;
}

StepSpan StepOf(const RunSamples& run, double changeSeconds) {
    std::size_t change = 1;
    while (run.setPoint[change] == run.setPoint[change - 1])
        ++change;
    return {change, run.Size(), 50, 60, changeSeconds};
}

TEST(StepGrid, theSamplesBeforeAShortPauseAreTakenAndALongPauseStartsAtTheChange) {
    const struct {
        double resume;
        std::size_t first;
    } rows[] = {
        {13, 0},   // a 4 s pause: bridged, every sample before it taken
        {40, 10},  // a 30 s pause: the last one bridged (no sample after: the change alone)
        {41, 10},  // 31 s: too long to bridge
    };
    for (const auto& row : rows) {
        const RunSamples run = PausedRun(row.resume);
        const std::size_t change = StepOf(run, row.resume).change;
        EXPECT_EQ(FirstSampleOfStep(run, change, 1), std::min(row.first, change))
            << "resume " << row.resume;
    }
}

TEST(StepGrid, aPauseIsBridgedWithTheNewSetPointsOutputFromWhenItWasTaken) {
    const RunSamples run = PausedRun(14);  // samples 0..9, 14..29
    const StepSpan step = StepOf(run, 11.5);
    const StepGrid grid = ResampleStep(run, step, 0, 1, true);
    ASSERT_EQ(grid.temperature.size(), 30u);
    EXPECT_EQ(grid.changeIndex, 14u);
    for (std::size_t i = 0; i < 30; ++i) {
        // Within half a period of a sample: read; 10..13 lie further from 9 and 14.
        EXPECT_EQ(grid.bridged[i], i >= 10 && i <= 13 ? 1 : 0) << i;
        EXPECT_NEAR(grid.temperature[i], 52 + 0.1 * static_cast<double>(i), 1e-9) << i;
    }
    // Before the change, P of the old set point (50 - 52.9 < 0: clamped to 0) held over the
    // pause until the new set point was taken at 11.5 s; then full on, the error 6.8 at the
    // bridged 53.2 degrees being outside the range; at the end P of the new set point.
    EXPECT_EQ(grid.output[10], 0);
    EXPECT_EQ(grid.output[11], 0);
    EXPECT_EQ(grid.output[12], 1000);
    EXPECT_EQ(grid.output[13], 1000);
    EXPECT_EQ(grid.output[29], 60 - 54.9);
}

// Two samples, the error `e0` then `e1` against a range of 10, the integral `i0` then `i1`.
RunSamples Pair(double e0, double e1, double i0, double i1) {
    RunSamples run;
    RegulatorSettings s;
    s.range = 10;
    s.fullOutput = 1000;
    run.settings = {s};
    run.seconds = {0, 0.2};
    run.setPoint = {80, 80};
    run.temperature = {80 - e0, 80 - e1};
    run.proportional = {0, 0};
    run.integral = {i0, i1};
    run.differential = {0, 0};
    run.settingsIndex = {0, 0};
    return run;
}

TEST(StepGrid, theOutputIsNotKnownWithinThreeNoisesOfTheRangesEdgeOrAcrossAClearedIntegral) {
    const struct {
        double e0, e1, i0, i1;
        bool unknown;
    } rows[] = {
        {10.29, 10.5, 0, 0, true},   // 0.29 outside the edge: within 3 x 0.1
        {10.31, 10.5, 0, 0, false},  // just beyond
        {12, 9.71, 0, 5, true},      // the second within
        {12, 9.69, 0, 5, false},     // crossed in from well outside: switched at the sample
        {-9.71, -12, 5, 0, true},    // the edge below the set point too
        {5, 4, 40, 0, true},         // inside at both, the integral cleared between
        {5, 4, 40, 38, false},      {5, 4, 0, 3, false},  // an integral starting from 0 inside
    };
    for (const auto& r : rows)
        EXPECT_EQ(EdgeOfRange(Pair(r.e0, r.e1, r.i0, r.i1), 0, 0.1), r.unknown)
            << r.e0 << " -> " << r.e1 << ", I " << r.i0 << " -> " << r.i1;
}

}  // namespace
}  // namespace pidterm
