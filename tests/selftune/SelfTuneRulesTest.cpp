/*
 * Pins down with hand-made numbers the rules that steer a self-tuning session: when the oven
 * rests, when a step has told enough or will tell no more, whether a try kept to its prediction,
 * and which row fits the goal. Small builders make the samples, estimates, tries, models and
 * suggestions, and most tests walk a table whose rows sit just inside and just outside a limit.
 * The functions under test are called directly, so no panel and no session takes part. Several of
 * them answer with a text, where empty means that nothing stands in the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "SelfTuneSession.h"

namespace pidterm {
namespace {

// The step's set point, 60 + 6 = 66, stays clear of the highest, 72. The steadiness limits scale
// with the step, so changing 6 here moves the edges that the rows below are built around.
SelfTuneSettings Working60Step6() {
    SelfTuneSettings s;
    s.working = 60;
    s.step = 6;
    s.highest = 72;
    return s;
}

// `seconds` of samples every 0.2 s: 60 + offset + slope * t + a ±noise square wave.
RunSamples Rest(double seconds, double offset, double slopePerSecond, double noise) {
    RunSamples run;
    // The time comes from the index instead of a running sum, so rounding does not pile up. A run
    // of 130 s has about 650 samples, a little more than the 120 s window needs.
    for (int k = 0; k * 0.2 <= seconds; ++k) {
        const double t = k * 0.2;
        run.seconds.push_back(t);
        // The sign flips at each sample, so the noise widens the spread but hardly moves the mean.
        // With a noise of 0.55 over some 600 samples the mean shifts by less than 0.001.
        run.temperature.push_back(60 + offset + slopePerSecond * t + (k % 2 ? noise : -noise));
    }
    return run;
}

TEST(SteadinessTest, StatesTheOvenAtRestOnlyWhenMeanDriftAndSpreadAreUnderTheirLimitsForAWindow) {
    struct Row {
        const char* what;
        double seconds, offset, slope, noise;
        bool steady;
    };
    // Limits for a 6 degree step: mean within 0.6, drift 0.3 over 120 s, spread 0.6.
    const Row rows[] = {
        {"still and quiet", 130, 0, 0, 0.1, true},
        {"a window not yet covered", 110, 0, 0, 0.1, false},
        {"just inside the offset", 130, 0.55, 0, 0.1, true},
        {"just beyond the offset", 130, 0.65, 0, 0.1, false},
        {"drifting 0.28 over the window", 130, 0, 0.28 / 120, 0.1, true},
        {"drifting 0.32 over the window", 130, 0, 0.32 / 120, 0.1, false},
        {"a spread of 0.55", 130, 0, 0, 0.55, true},
        {"a spread of 0.65", 130, 0, 0, 0.65, false},
    };
    // Each unsteady row breaks one rule only, so a failure names the rule. Drifting 0.32 over 120
    // s, for instance, the run is just 0.35 off at 130 s, or 0.45 with its noise, which the 0.6
    // allowed for the mean does not catch.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Steadiness r =
            SteadinessOf(Rest(row.seconds, row.offset, row.slope, row.noise), 0, Working60Step6());
        EXPECT_EQ(r.steady, row.steady);
    }
}

TEST(SteadinessTest, CountsOnlyTheSamplesFromTheFirstGiven) {
    // One quiet run is judged twice: as a whole it covers the window, while its last 100 samples
    // at 0.2 s apart do not, however still they are.
    const RunSamples run = Rest(200, 0, 0, 0.1);
    EXPECT_TRUE(SteadinessOf(run, 0, Working60Step6()).steady);
    EXPECT_FALSE(SteadinessOf(run, run.Size() - 100, Working60Step6()).steady);  // 20 s of them
}

ModelEstimate Estimate(double seconds, double gain, double lag, double deadTime, bool explains,
                       double integralScaleError = 0) {
    // The values fill the members in their declared order, so reordering ModelEstimate would
    // silently swap numbers here. An estimate that explains the data has an empty reason, the
    // others a text.
    return {seconds, gain, lag, deadTime, explains, explains ? "" : "no gains", integralScaleError};
}

TEST(ModelKnownTest, AsksForThreeAgreeingEstimatesOrALongSettledStep) {
    struct Row {
        const char* what;
        std::vector<ModelEstimate> estimates;
        bool known;
    };
    // Two ways lead to a known model. Three estimates in a row may agree: K 0.1248 against 0.12 is
    // 4 % apart and too far, while L 2 against 3 passes although it is 50 % more, because a short
    // L is compared in seconds. Or one estimate may come late enough: 6 x (60 + 12) = 432 s, so
    // 431 s is refused. Neither helps when the newest does not explain the data, even at 500 s.
    const Row rows[] = {
        {"none", {}, false},
        {"three that agree",
         {Estimate(100, 0.12, 60, 12, true), Estimate(110, 0.121, 61, 12.5, true),
          Estimate(120, 0.12, 60, 12, true)},
         true},
        {"two that agree",
         {Estimate(110, 0.12, 60, 12, true), Estimate(120, 0.12, 60, 12, true)},
         false},
        {"K 4 % apart",
         {Estimate(100, 0.1248, 60, 12, true), Estimate(110, 0.12, 60, 12, true),
          Estimate(120, 0.12, 60, 12, true)},
         false},
        {"T 6 % apart",
         {Estimate(100, 0.12, 63.6, 12, true), Estimate(110, 0.12, 60, 12, true),
          Estimate(120, 0.12, 60, 12, true)},
         false},
        {"a short L a second apart",
         {Estimate(100, 0.12, 60, 2, true), Estimate(110, 0.12, 60, 3, true),
          Estimate(120, 0.12, 60, 2.5, true)},
         true},
        {"L 15 % apart",
         {Estimate(100, 0.12, 60, 13.8, true), Estimate(110, 0.12, 60, 12, true),
          Estimate(120, 0.12, 60, 12, true)},
         false},
        {"an older one that does not explain the data",
         {Estimate(100, 0.12, 60, 12, false), Estimate(110, 0.12, 60, 12, true),
          Estimate(120, 0.12, 60, 12, true)},
         false},
        {"settled: six times T + L", {Estimate(432, 0.12, 60, 12, true)}, true},
        {"not quite settled", {Estimate(431, 0.12, 60, 12, true)}, false},
        {"the newest not explaining",
         {Estimate(100, 0.12, 60, 12, true), Estimate(110, 0.12, 60, 12, true),
          Estimate(500, 0.12, 60, 12, false)},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ModelKnown(row.estimates), row.known);
    }
}

// A step that tells no more is ended rather than recorded until the longest time: three
// estimates without gains, six times T + L after the save, the integral's law missing and not
// shrinking fast enough to be read in the time left.
TEST(StepTellsNoMoreTest, AsksForASettledStepWhoseIntegralLawWouldNotBeReadInTime) {
    struct Row {
        const char* what;
        std::vector<ModelEstimate> estimates;
        double secondsLeft;
        bool noMore;
    };
    // T + L 11 s: settled from 66 s on; four T + L before the newest is 22 s.
    const auto stuck = [](double lastSeconds, double lastError) {
        // The estimate at 20 s is the last one before the 22 s mark, so the newest error is
        // measured against its 0.12. Those at 56 and 61 s complete the three in a row without
        // gains.
        return std::vector<ModelEstimate>{Estimate(20, 0.12, 10, 1, false, 0.12),
                                          Estimate(56, 0.12, 10, 1, false, 0.12),
                                          Estimate(61, 0.12, 10, 1, false, 0.12),
                                          Estimate(lastSeconds, 0.12, 10, 1, false, lastError)};
    };
    // The rows the analysis made need the integral's scale within `needed` (3 % by default).
    const auto needing = [](std::vector<ModelEstimate> e, double needed) {
        for (ModelEstimate& x : e)
            x.integralScaleNeeded = needed;
        return e;
    };
    // From 0.12 to 0.06 over 46 s: another 46 s to 0.03, or three times as soon.
    const Row rows[] = {
        {"none", {}, 3000, false},
        {"settled at 66 s, the integral's error no smaller", stuck(66, 0.12), 3000, true},
        {"not quite settled", stuck(65.9, 0.12), 3000, false},
        {"halved, the bar reached in 46 s, a third of that left", stuck(66, 0.06), 15.4, false},
        {"halved, the bar reached in 46 s, less than a third left", stuck(66, 0.06), 15.3, true},
        {"the integral's law read (the refusal is another)", stuck(66, 0.03), 3000, false},
        {"no smaller, but within what coarse rows need", needing(stuck(66, 0.12), 0.12), 3000,
         false},
        {"no smaller, coarse rows needing a little less", needing(stuck(66, 0.12), 0.119), 3000,
         true},
        {"the integral's scale not read four T + L before",
         {Estimate(20, 0.12, 10, 1, false, 0), Estimate(56, 0.12, 10, 1, false, 0.12),
          Estimate(61, 0.12, 10, 1, false, 0.12), Estimate(66, 0.12, 10, 1, false, 0.12)},
         3000,
         false},
        {"two failing",
         {Estimate(61, 0.12, 10, 1, false, 0.12), Estimate(66, 0.12, 10, 1, false, 0.12)},
         3000,
         false},
        {"one of the three explaining",
         {Estimate(56, 0.12, 10, 1, true), Estimate(61, 0.12, 10, 1, false, 0.12),
          Estimate(66, 0.12, 10, 1, false, 0.12)},
         3000,
         false},
        {"no oven read (T + L 0)",
         {Estimate(56, 0, 0, 0, false, 0.12), Estimate(61, 0, 0, 0, false, 0.12),
          Estimate(66, 0, 0, 0, false, 0.12)},
         3000,
         false},
    };
    // The error halves in 46 s and needs one more halving to 0.03. A third of 46 s is 15.33 s, so
    // with 15.4 s left the step goes on and with 15.3 s it ends. An error equal to the bar counts
    // as read, both at 0.03 and at 0.12 with coarse rows. With T + L at 0 the settled time would
    // be 0 s and any step would look settled, so that case must answer no.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(StepTellsNoMore(row.estimates, row.secondsLeft), row.noMore);
    }
}

SelfTuneTry Tried(std::optional<double> predictedOvershoot, std::optional<double> achievedOvershoot,
                  std::optional<double> predictedSettling, std::optional<double> achievedSettling,
                  double predictedIae, double achievedIae) {
    // Only the figures that a try is judged by are filled in. An empty overshoot means there was
    // none, an empty achieved settling time that the answer never settled. The step up's overshoot
    // is left for the tests that need it.
    SelfTuneTry t;
    t.predicted.overshootPercent = predictedOvershoot;
    t.achieved.overshootPercent = achievedOvershoot;
    t.predicted.settlingTime = predictedSettling;
    t.achieved.settlingTime = achievedSettling;
    t.predictedIae = predictedIae;
    t.achievedIae = achievedIae;
    return t;
}

TEST(JudgeTryTest, HoldsTheAnswerWithinTheStatedBoundsOfItsPrediction) {
    struct Row {
        const char* what;
        SelfTuneTry tried;
        bool met;
    };
    // Each row moves one figure and keeps the others as predicted. The bounds themselves still
    // pass: 3 + 2 = 5 %, 100 x 1.3 = 130 s, 40 x 1.25 = 50. A settling time of 20 s may grow to 30
    // s, half as much again, because short times are held to 10 s instead of a share. A missing
    // predicted overshoot counts as 0, so 2.5 points is a miss.
    const Row rows[] = {
        {"as predicted", Tried(3, 3, 100, 100, 50, 50), true},
        {"overshoot 2 points more", Tried(3, 5, 100, 100, 50, 50), true},
        {"overshoot 2.5 points more", Tried(3, 5.5, 100, 100, 50, 50), false},
        {"overshoot where none was predicted", Tried(std::nullopt, 2.5, 100, 100, 50, 50), false},
        {"less overshoot than predicted", Tried(4, std::nullopt, 100, 100, 50, 50), true},
        {"settling 30 % later", Tried(0, 0, 100, 130, 50, 50), true},
        {"settling 35 % later", Tried(0, 0, 100, 135, 50, 50), false},
        {"a short settling 10 s apart", Tried(0, 0, 20, 30, 50, 50), true},
        {"not settled", Tried(0, 0, 100, std::nullopt, 50, 50), false},
        {"IAE 25 % more", Tried(0, 0, 100, 100, 40, 50), true},
        {"IAE 30 % more", Tried(0, 0, 100, 100, 40, 52), false},
    };
    // The row is copied because JudgeTry writes its verdict and the reason for a miss into the try
    // itself.
    for (Row row : rows) {
        SCOPED_TRACE(row.what);
        JudgeTry(row.tried);
        EXPECT_EQ(row.tried.met, row.met) << row.tried.miss;
        // The reason is there exactly when the try missed, so a caller may show it without asking
        // for the verdict first.
        EXPECT_EQ(row.tried.miss.empty(), row.met);
    }
}

TEST(JudgeTryTest, TheStepUpsOvershootAsTheTryTellsItIsHeldToTheGoal) {
    struct Row {
        const char* what;
        double stepUp, predicted, achieved, goal;
        bool met;
    };
    // A try may be a step down or otherwise overshoot more than the step up, so its raw overshoot
    // cannot be compared with the goal. What counts is the step up's prediction plus the try's
    // excess, scaled down by step up over predicted. Where the try was predicted at 0 the excess
    // is added whole, which also avoids a division by zero. If the step up alone is beyond the
    // goal, as 13.5 against 5, only the bound on the prediction applies.
    const Row rows[] = {
        // The excess in proportion where the try was predicted to overshoot more than the step up.
        {"the try as predicted", 4, 5.2, 5.2, 5, true},
        {"one point over a prediction of 4: 4 + 1 = 5", 4, 4, 5, 5, true},
        {"1.1 points over a prediction of 4: 4 + 1.1 = 5.1", 4, 4, 5.1, 5, false},
        {"1.9 points over 5.2: 4 + 1.9 x 4 / 5.2 = 5.46", 4, 5.2, 7.1, 5, false},
        {"a point over 20 % predicted of a step up's 4.5: 4.5 + 0.23", 4.5, 20, 21, 5, true},
        {"a step down predicted far beyond the goal, and so", 0.5, 14.8, 13.9, 1, true},
        {"a row predicted beyond the goal, the calmest there is", 13.5, 14.4, 15.4, 5, true},
        {"no overshoot asked: 0.9 + 0.2 (none predicted for the try)", 0.9, 0, 0.2, 1, false},
        {"no overshoot asked: 0.5 + 1.1 x 0.5 / 3.1 = 0.68", 0.5, 3.1, 4.2, 1, true},
        {"no overshoot asked: 0.8 + 0.8 x 0.8 / 2 = 1.12", 0.8, 2, 2.8, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Settling and IAE are as predicted, so overshoot alone decides the verdict.
        SelfTuneTry t = Tried(row.predicted, row.achieved, 100, 100, 50, 50);
        t.stepOvershoot = row.stepUp;
        JudgeTry(t, row.goal);
        EXPECT_EQ(t.met, row.met) << t.miss;
        EXPECT_EQ(t.miss.empty(), row.met);
    }
}

TEST(RefineLimitTest, HoldsTheRefineFurtherInsideTheGoalByWhatATryAsPredictedAdds) {
    struct Row {
        const char* what;
        double stepUp, predicted, achieved;
        SelfTuneGoal goal;
        bool beyond;
        double limit;
    };
    // The refine's limit is lowered only when the try stayed within 2 points of its prediction and
    // still carried the step up beyond the goal. Then the scaled excess comes off the goal's own
    // limit: 1.9 x 3.4 / 4 = 1.615, and 3.5 - 1.615 = 1.885. With an excess of 2.1 points the
    // model is at fault, and a tighter limit would not cure that.
    const Row rows[] = {
        {"within the goal: the goal's own limit", 3.0, 3.0, 4.0, SelfTuneGoal::Overshoot5, false,
         3.5},
        {"as predicted, the step up's 3.4 + 1.9 x 3.4 / 4 = 5.02", 3.4, 4.0, 5.9,
         SelfTuneGoal::Overshoot5, true, 3.5 - 1.9 * 3.4 / 4},
        {"the same but 1.8 over: 4.93", 3.4, 4.0, 5.8, SelfTuneGoal::Overshoot5, false, 3.5},
        {"a miss beyond the prediction's bound is the model's", 3.4, 4.0, 6.1,
         SelfTuneGoal::Overshoot5, false, 3.5},
        {"a row predicted beyond the goal was the calmest there is", 13.5, 14.4, 15.4,
         SelfTuneGoal::Overshoot5, false, 3.5},
        {"no overshoot asked: 0.5 + 0.9, never below 0", 0.5, 0, 0.9, SelfTuneGoal::NoOvershoot,
         true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SelfTuneTry t = Tried(row.predicted, row.achieved, 100, 100, 50, 50);
        t.stepOvershoot = row.stepUp;
        EXPECT_EQ(BeyondGoalAsPredicted(t, row.goal), row.beyond);
        // The expected limits are computed in floating point, perhaps in another order than in the
        // function, so they are compared with a tiny tolerance.
        EXPECT_NEAR(RefineLimitOf(row.goal, t), row.limit, 1e-9);
    }
}

// The texts are those of a panel's read-back, the set point first. Only the set point varies, as
// it is what the settings are checked against.
ParamsRead InForce(const char* setPoint) {
    return {setPoint, "42", "2", "10", "1000", "600", "100", "30", "1000", "4"};
}

TEST(SettingsProblemTest, RefusesWhatTheSessionCouldNotDoSafely) {
    struct Row {
        const char* what;
        double working, step, highest, longest;
        const char* setPoint;
        bool usable;
    };
    // Every refused row spoils one setting. The step's set point must stay strictly below the
    // highest: 60 + 6 = 66 with a highest of 66 is refused. In the 248 row the highest, 270, would
    // allow 254, so it is the regulator's own range that refuses it. The longest time must reach
    // 60 s, so 59 fails.
    const Row rows[] = {
        {"the defaults", 60, 6, 72, 3600, "60", true},
        {"working away from the set point in force", 70, 6, 90, 3600, "60", false},
        {"a step of 0", 60, 0, 72, 3600, "60", false},
        {"a step down", 60, -6, 72, 3600, "60", false},
        {"a fractional step", 60, 6.5, 72, 3600, "60", false},
        {"the step's set point at the highest", 60, 6, 66, 3600, "60", false},
        {"the step's set point above the regulator's", 248, 6, 270, 3600, "248", false},
        {"less than a minute", 60, 6, 72, 59, "60", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SelfTuneSettings s;
        s.working = row.working;
        s.step = row.step;
        s.highest = row.highest;
        s.longestSeconds = row.longest;
        EXPECT_EQ(SettingsProblem(s, InForce(row.setPoint)).empty(), row.usable);
    }
}

TEST(SelfTuneSettingsTest, DefaultsToATenthStepAtLeastTwoNoiseBandsAndAnnouncesAtMostFourSaves) {
    // A tenth of 60 is 6, well above twice the noise band of 0.15, so the tenth wins. At 20 with a
    // band of 1.6 the tenth is only 2, and 2 x 1.6 = 3.2 takes over.
    EXPECT_EQ(DefaultSelfTuneSettings(60, 0.15).step, 6);
    EXPECT_EQ(DefaultSelfTuneSettings(60, 0.15).highest, 72);
    EXPECT_EQ(DefaultSelfTuneSettings(20, 1.6).step, 4);  // the noise band, twice, rounded up
    SelfTuneSettings s = Working60Step6();
    // Four is the worst case: the step, the first try, the step up for a second try and the return
    // to the working temperature.
    EXPECT_EQ(AnnouncedSaves(s), 4);
    // What happens to a try the longest time cuts short is said before the start.
    EXPECT_NE(PlanText(s).find("A try the longest time leaves too little for is recorded as far "
                               "as it allows and its gains stay"),
              std::string::npos)
        << PlanText(s);
    // Without tries two saves remain, the step and the chosen gains, and the plan must drop its
    // sentence about a try cut short.
    s.tryGains = false;
    EXPECT_EQ(PlanText(s).find("A try the longest time"), std::string::npos);
    EXPECT_EQ(AnnouncedSaves(s), 2);
    EXPECT_NE(PlanText(s).find("At most 2 saves"), std::string::npos);
    EXPECT_NE(PlanText(s).find("\"Stop the session\" restores"), std::string::npos);
}

}  // namespace
}  // namespace pidterm

namespace pidterm {
namespace {

OvenModel Oven(double gain, double lag, double secondLag, double deadTime) {
    OvenModel m;
    m.gain = gain;
    m.lag = lag;
    m.secondLag = secondLag;
    m.deadTime = deadTime;
    return m;
}

TEST(ModelsDisagreeTest, RefinesOnlyFromATryThatReadsTheSameOven) {
    struct Row {
        const char* what;
        OvenModel tried;
        bool agree;
    };
    // The tried model is measured against the step's. K may differ by a quarter, T by 40 % and L
    // by half, so 12 s allows up to 18 s. T is the sum of both lags: 26.6 + 10 = 36.6 is 39 % less
    // than 60 and passes, where 26.6 alone would not.
    const OvenModel step = Oven(0.12, 60, 0, 12);
    const Row rows[] = {
        {"the same", Oven(0.12, 60, 0, 12), true},
        {"K 24 % more", Oven(0.1488, 60, 0, 12), true},
        {"K 26 % more", Oven(0.1512, 60, 0, 12), false},
        {"T 39 % less, the lags summed", Oven(0.12, 26.6, 10, 12), true},
        {"T 41 % less", Oven(0.12, 35.4, 0, 12), false},
        {"L half again", Oven(0.12, 60, 0, 17.9), true},
        {"L more than half again", Oven(0.12, 60, 0, 18.1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ModelsDisagree(step, row.tried).empty(), row.agree);
    }
    // L nearly triples here, but 1.9 s apart is within the 2 s that a short dead time is allowed.
    EXPECT_TRUE(ModelsDisagree(Oven(0.12, 60, 0, 1), Oven(0.12, 60, 0, 2.9)).empty());  // 2 s
}

// A row predicted as a step 60 -> 66: reaching 66 at once and holding it, overshooting by
// `overshoot` %, and in its noisy run erring `busy` degrees about it from then on.
Suggestion Row(const char* rule, double overshoot, double busy) {
    Suggestion s;
    s.rule = rule;
    s.prediction.report.overshootPercent = overshoot;
    for (int k = 0; k < 100; ++k) {
        // Both runs climb alike from 60 to 65.4 in the first ten samples, so rows differ only by
        // `busy` afterwards. The noise-free curve never passes 66: the overshoot is just the
        // reported figure, which lets a test set it apart from the error.
        s.prediction.temperature.push_back(k < 10 ? 60 + 0.6 * k : 66);
        s.prediction.typicalTemperature.push_back(k < 10 ? 60 + 0.6 * k : 66 + busy);
    }
    return s;
}

// The goal's row is the one that errs least within the goal's overshoot, by its noisy run where
// there is one: a loop so tight that the readings' noise keeps it busy at rest is not the
// fastest for having the fastest noise-free run.
TEST(GoalRowTest, TakesTheRowThatErrsLeastInItsNoisyRunWithinTheGoal) {
    TuningAnalysis a;
    a.step.from = 60;
    a.step.to = 66;
    // "At most 5 %": rows predicted within 3.5 %.
    Suggestion tight = Row("tight", 3.4, 0.2);
    for (double& v : tight.prediction.temperature)
        v = std::min(66.0, v + 0.5);  // faster without noise
    // Summed over the noisy runs, "tight" errs 33 on the climb and 90 x 0.2 = 18 at rest, "calm"
    // only 33 + 0.9. "over" errs least of all, 33, but its 3.6 % is beyond the limit of 3.5 %.
    a.suggestions = {tight, Row("calm", 3.0, 0.01), Row("over", 3.6, 0)};
    std::string note;
    EXPECT_EQ(GoalRowOf(a, SelfTuneGoal::Overshoot5, &note), 1u);
    EXPECT_TRUE(note.empty());
    a.suggestions[1].prediction.typicalTemperature.clear();  // the noise-free run then
    // With both noisy runs gone the noise-free ones decide: "tight" climbs 0.5 closer at each of
    // ten samples, 28 against 33, and wins.
    a.suggestions[0].prediction.typicalTemperature.clear();
    EXPECT_EQ(GoalRowOf(a, SelfTuneGoal::Overshoot5, &note), 0u);
    // None within: the one predicted to overshoot least, and the note says so.
    EXPECT_EQ(GoalRowOf(a, SelfTuneGoal::NoOvershoot, &note), 1u);
    EXPECT_NE(note.find("No row is predicted within the goal's overshoot"), std::string::npos);
}

}  // namespace
}  // namespace pidterm
