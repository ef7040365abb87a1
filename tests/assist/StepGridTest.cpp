// A step's samples put on the fit's uniform grid: the pause SAVE leaves at the change bridged,
// the output held, and the new set point's output from when the regulator took it.

#include <gtest/gtest.h>

#include <algorithm>

#include "StepGrid.h"

namespace pidterm {
namespace {

// Samples every second from 0 to 9 at set point 50, a pause, then every second from `resume`
// to 29 (at least five samples) at 60; the temperature rises by 0.1 a second. The regulator's P is
// the error (I and D 0) inside a range of 6, so its output reads full far below the set point and P
// near it.
RunSamples PausedRun(double resume) {
    RunSamples run;
    RegulatorSettings s;
    s.range = 6;
    s.fullOutput = 1000;
    run.settings = {s};
    const int end = std::max(30, static_cast<int>(resume) + 5);
    for (int t = 0; t < end; ++t) {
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
    while (change < run.Size() && run.setPoint[change] == run.setPoint[change - 1])
        ++change;
    return {change, run.Size(), 50, 60, changeSeconds};
}

TEST(StepGrid, theSamplesBeforeAShortPauseAreTakenAndALongPauseStartsAtTheChange) {
    const struct {
        double resume;
        std::size_t first;
    } rows[] = {
        {13, 0},   // 4 s from the last sample before to the first after: bridged, every one taken
        {39, 0},   // 30 s: the longest pause bridged
        {40, 10},  // 31 s: too long to bridge, the change alone
    };
    for (const auto& row : rows) {
        const RunSamples run = PausedRun(row.resume);
        const std::size_t change = StepOf(run, row.resume).change;
        ASSERT_EQ(change, 10u);
        EXPECT_EQ(FirstSampleOfStep(run, change, 1), row.first) << "resume " << row.resume;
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

}  // namespace
}  // namespace pidterm
