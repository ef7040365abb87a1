// Why an identified step gives no gains: too short for its own model, a set point out of reach.

#include <gtest/gtest.h>

#include <cmath>

#include "StepVerdict.h"

namespace pidterm {
namespace {

// An analysis of a step from 20 to `to` recorded for `seconds` after the change, of an oven
// K 0.1, T 60 s, L 6 s, ambient 20, PWM_RES 1000 (full output holds 120 degrees).
TuningAnalysis Identified(double seconds, double to, double secondLag = 0) {
    TuningAnalysis a;
    a.period = 0.5;
    a.measured.assign(static_cast<std::size_t>(seconds / a.period), 20);
    a.step.from = 20;
    a.step.to = to;
    a.settings.fullOutput = 1000;
    a.fit.firstOrder.model = {0.1, 60, 0, 6, 20};
    if (secondLag > 0) a.fit.twoLags = ModelFit{{0.1, 60, secondLag, 6, 20}, 0, {}};
    return a;
}

TEST(StepVerdict, aStepRecordedForLessThanTwoLagsAndTheDeadTimeIsTooShort) {
    const struct {
        double seconds;
        double secondLag;
        bool tooShort;
    } rows[] = {
        {125.5, 0, true},  // 2 T + L = 126
        {126, 0, false},
        {165.5, 20, true},  // 2 (T + T2) + L = 166
        {166, 20, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TooShortVerdict(Identified(row.seconds, 60, row.secondLag)).empty(),
                  !row.tooShort)
            << row.seconds << " s, T2 " << row.secondLag;
    EXPECT_EQ(TooShortVerdict(Identified(100, 60)),
              "the step is too short: 100.0 s recorded after the change, where this oven needs "
              "at least 2 T + L = 126.0 s to be read");
}

TEST(StepVerdict, aSetPointBeyondFullOutputOrBelowTheAmbientIsOutOfReach) {
    const struct {
        double to;
        bool reached;
    } rows[] = {{120, true}, {120.01, false}, {20, true}, {19.99, false}};
    for (const auto& row : rows)
        EXPECT_EQ(OutOfReachVerdict(Identified(600, row.to)).empty(), row.reached) << row.to;
}

TEST(StepVerdict, noGainsWithoutTheProportionalOrTheIntegralScale) {
    LawReading law;
    EXPECT_EQ(LawProblem(law), "");
    law.integral.problem = "does not follow its law";
    EXPECT_EQ(LawProblem(law), "the integral constituent does not follow its law");
    law.proportional.problem = "was not read";
    EXPECT_EQ(LawProblem(law), "the proportional constituent was not read");
}

// 200 s at set point 60, a reading every 0.5 s swinging by `swing` degrees (peak to peak) around
// 60 with a period of 200 s and a noise of `noise`, then the change to 80.
RunSamples Before(double swing, double noise) {
    RunSamples run;
    RegulatorSettings s;
    s.fullOutput = 1000;
    run.settings = {s};
    unsigned state = 1;
    for (int k = 0; k <= 420; ++k) {
        const double t = 0.5 * k;
        state = state * 1103515245u + 12345u;  // a fixed scatter of ±noise
        const double scatter = noise * (static_cast<double>(state >> 16 & 0x7fff) / 16384.0 - 1);
        run.seconds.push_back(t);
        run.temperature.push_back(60 + swing / 2 * std::sin(t * 2 * 3.14159265 / 200) + scatter);
        run.setPoint.push_back(t < 200 ? 60 : 80);
        run.proportional.push_back(0);
        run.integral.push_back(0);
        run.differential.push_back(0);
        run.settingsIndex.push_back(0);
    }
    return run;
}

TEST(StepVerdict, aStepStartedWhileTheOvenStillMovedIsSaidToStartAwayFromRest) {
    const struct {
        double swing;
        double noise;
        bool noted;
    } rows[] = {
        {0, 0.2, false},     // at rest, noisy readings
        {0.4, 0.05, false},  // within the band (0.5 of a 20 degree step)
        {2, 0.05, true},
        {2, 0.2, true},
    };
    const OvenModel oven{0.1, 60, 0, 6, 20};
    for (const auto& row : rows) {
        const RunSamples run = Before(row.swing, row.noise);
        std::size_t change = 0;
        while (run.setPoint[change] == 60)
            ++change;
        const StepSpan step{change, run.Size(), 60, 80, run.seconds[change]};
        const std::string note = AwayFromRestNote(run, step, oven, {});
        EXPECT_EQ(!note.empty(), row.noted) << row.swing << " " << row.noise << ": " << note;
        if (row.noted) {
            EXPECT_NE(note.find("not at rest"), std::string::npos) << note;
        }
    }
}

}  // namespace
}  // namespace pidterm
