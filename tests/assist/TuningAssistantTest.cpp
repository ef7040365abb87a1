// The whole analysis of a step of a regulated oven simulated here with known parameters, and the
// suggested gains tried on the same oven.

#include <gtest/gtest.h>

#include <cmath>

#include "GainText.h"
#include "SimulatedRun.h"
#include "TuningAssistant.h"

namespace pidterm {
namespace {

TuningAnalysis Analyse(const RunSamples& run) {
    const std::vector<StepSpan> steps = StepsOf(run);
    EXPECT_EQ(steps.size(), 1u);
    return AnalyseStep(run, steps.at(0));
}

RegulatorSettings WithGains(RegulatorSettings s, const Suggestion& suggestion) {
    s.propGain = *GainTextValue(suggestion.propGain);
    s.intlGain = *GainTextValue(suggestion.intlGain);
    s.deriGain = *GainTextValue(suggestion.deriGain);
    return s;
}

TEST(TuningAssistant, identifiesTheOvenAndSuggestsGainsThatFitTheFields) {
    const test::RunPlan plan;
    const TuningAnalysis a = Analyse(test::SimulateRun(plan));
    ASSERT_EQ(a.refusal, "") << AnalysisText(a);
    const OvenModel& m = a.fit.Chosen().model;
    EXPECT_NEAR(m.gain, plan.oven.gain, 0.03 * plan.oven.gain);
    EXPECT_NEAR(m.lag, plan.oven.lag, 0.05 * plan.oven.lag);
    EXPECT_NEAR(m.deadTime, plan.oven.deadTime, std::max(0.4, 0.1 * plan.oven.deadTime));
    ASSERT_EQ(a.suggestions.size(), 3u);
    for (const Suggestion& s : a.suggestions) {
        for (const std::string& text : {s.propGain, s.intlGain, s.deriGain}) {
            EXPECT_LE(text.size(), kGainTextLength) << s.rule;
            EXPECT_EQ(text.find('.'), std::string::npos) << s.rule;  // whole, as the fields
        }
        EXPECT_TRUE(s.prediction.report.startValue) << s.rule << AnalysisText(a);
    }
    const std::string text = AnalysisText(a);
    for (const char* part : {"K = 0.1", "degrees per output unit", "T = ", "L = ", "SIMC", "AMIGO",
                             "Ziegler-Nichols", "measured"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// The SIMC suggestion applied to the same oven: its step is what was predicted.
TEST(TuningAssistant, simcSuggestionGivesThePredictedStep) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        test::RunPlan plan;
        plan.oven.seed = seed;
        const TuningAnalysis a = Analyse(test::SimulateRun(plan));
        ASSERT_EQ(a.refusal, "") << AnalysisText(a);
        const Suggestion& simc = a.suggestions.front();
        test::RunPlan tried = plan;
        tried.settings = WithGains(plan.settings, simc);
        tried.oven.seed = seed + 100;
        tried.after = simc.prediction.temperature.size() * a.period;
        const TuningAnalysis again = Analyse(test::SimulateRun(tried));
        const StepReport& predicted = simc.prediction.report;
        const StepReport& achieved = again.measuredReport;
        EXPECT_NEAR(achieved.overshootPercent.value_or(0), predicted.overshootPercent.value_or(0),
                    2);
        EXPECT_LE(achieved.overshootPercent.value_or(0), 5);
        ASSERT_TRUE(predicted.settlingTime && achieved.settlingTime) << AnalysisText(again);
        EXPECT_NEAR(*achieved.settlingTime, *predicted.settlingTime, 0.2 * *predicted.settlingTime);
    }
}

// A lag-dominant oven (L/T = 0.05) overshoots a set point step by some 8 % under SIMC with
// tc = L, even with the output's clamp: its integral time is lengthened toward the lag (and tc
// a little) until the prediction is within 4 %, and the gains tried on the same oven keep within
// 5 %.
TEST(TuningAssistant, simcLengthensItsTimesOnALagDominantOvenToKeepTheOvershootWithinFivePercent) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
        test::RunPlan plan;
        plan.oven.deadTime = 3;
        plan.oven.noise = 0.05;
        plan.oven.seed = seed;
        plan.settings.range = 30;
        plan.law.i = 0.25;  // fine enough steps of Intl_Gain for the integral this oven needs
        const TuningAnalysis a = Analyse(test::SimulateRun(plan));
        ASSERT_EQ(a.refusal, "") << AnalysisText(a);
        const Suggestion& simc = a.suggestions.front();
        ASSERT_EQ(simc.rule, "SIMC");
        EXPECT_GT(simc.closedLoopTime, 1.1 * a.fit.Chosen().model.deadTime) << AnalysisText(a);
        EXPECT_FALSE(simc.overshootFlagged);
        EXPECT_LE(simc.prediction.report.overshootPercent.value_or(0), 5) << AnalysisText(a);
        EXPECT_NE(AnalysisText(a).find("SIMC: Ti lengthened"), std::string::npos)
            << AnalysisText(a);
        test::RunPlan tried = plan;
        tried.settings = WithGains(plan.settings, simc);
        tried.oven.seed = seed + 100;
        tried.after = simc.prediction.temperature.size() * a.period;
        const StepReport achieved = Analyse(test::SimulateRun(tried)).measuredReport;
        EXPECT_LE(achieved.overshootPercent.value_or(0), 5);
        EXPECT_NEAR(achieved.overshootPercent.value_or(0),
                    simc.prediction.report.overshootPercent.value_or(0), 2);
    }
}

// The same oven with Intl_Gain in whole steps of a whole count per degree second: the least
// integral it takes already overshoots, whatever tc; the suggestion that overshoots least is
// given, flagged, and its prediction says so.
TEST(TuningAssistant, simcIsFlaggedWhereTheFieldsAreTooCoarseForTheOvershootLimit) {
    test::RunPlan plan;
    plan.oven.deadTime = 3;
    plan.oven.noise = 0.05;
    plan.settings.range = 30;
    const TuningAnalysis a = Analyse(test::SimulateRun(plan));
    ASSERT_EQ(a.refusal, "") << AnalysisText(a);
    const Suggestion& simc = a.suggestions.front();
    EXPECT_TRUE(simc.overshootFlagged) << AnalysisText(a);
    EXPECT_GT(simc.prediction.report.overshootPercent.value_or(0), 4);
    EXPECT_EQ(simc.intlGain, "1");
    EXPECT_NE(AnalysisText(a).find("whatever tc"), std::string::npos) << AnalysisText(a);
}

// A step recorded for hours: the fit takes the change and its answer, up to twenty times the
// oven's identified times, not the hours at rest after, where a derivative acting on the
// readings' noise between samples leaves the output not quite held and reads the gain short.
TEST(TuningAssistant, aStepRecordedForHoursIsFittedOverItsAnswerAlone) {
    test::RunPlan plan;
    plan.oven.deadTime = 8;
    plan.oven.noise = 0.05;
    plan.settings = test::RunPlan::Settings(50, 2, 20);
    plan.after = 20'000;
    const TuningAnalysis a = Analyse(test::SimulateRun(plan));
    ASSERT_TRUE(a.fit.Explains()) << AnalysisText(a);
    const OvenModel& m = a.fit.Chosen().model;
    EXPECT_NEAR(m.gain, plan.oven.gain, 0.03 * plan.oven.gain) << AnalysisText(a);
    EXPECT_NEAR(m.lag, plan.oven.lag, 0.05 * plan.oven.lag) << AnalysisText(a);
    const double fitted = a.period * static_cast<double>(a.measured.size());
    EXPECT_GE(fitted, 20 * (plan.oven.lag + plan.oven.deadTime));
    EXPECT_LE(fitted, 0.2 * plan.after);
}

// The set point reaches the regulator when it acknowledges SET_T, which the SAVE row is stamped
// with: the output switches then, not when sampling starts again.
TEST(TuningAssistant, theStepStartsAtTheSaveRowsTime) {
    RunSamples run = test::SimulateRun(test::RunPlan{});
    const std::vector<StepSpan> plain = StepsOf(run);
    ASSERT_EQ(plain.size(), 1u);
    const std::size_t change = plain[0].change;
    EXPECT_EQ(plain[0].changeSeconds, run.seconds[change]);  // no save known: the pause's end
    // Sampling stopped for 3 s before the change; SET_T acknowledged 0.4 s into the pause.
    for (std::size_t k = change; k < run.Size(); ++k)
        run.seconds[k] += 3;
    run.saves = {run.seconds[change - 1] + 0.4};
    const std::vector<StepSpan> saved = StepsOf(run);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0].changeSeconds, run.seconds[change - 1] + 0.4);
}

// `full` as the terminal samples it around a save: stopped `before` seconds ahead of SET_T's
// OK! at `change`, started again `after` seconds past it.
RunSamples WithSavePause(const RunSamples& full, double change, double before, double after) {
    RunSamples run;
    run.settings = full.settings;
    for (std::size_t k = 0; k < full.Size(); ++k) {
        const double t = full.seconds[k];
        if (t >= change - before && t < change + after) continue;
        run.seconds.push_back(t);
        run.temperature.push_back(full.temperature[k]);
        run.proportional.push_back(full.proportional[k]);
        run.integral.push_back(full.integral[k]);
        run.differential.push_back(full.differential[k]);
        run.setPoint.push_back(full.setPoint[k]);
        run.settingsIndex.push_back(full.settingsIndex[k]);
    }
    run.saves = {change};
    return run;
}

// A fast oven and a step wider than the regulation range: fully on from SET_T's OK!, the oven
// is already inside the range when sampling starts again, and the samples after the pause show
// the law's smaller output. The pause has to be bridged with what the range rule gave in it,
// and the predictions start where the oven rested, as the step itself did.
TEST(TuningAssistant, aStepThatEntersTheRangeDuringTheSavePauseIsIdentifiedAndPredicted) {
    test::RunPlan plan;
    plan.oven = {.gain = 0.12, .lag = 30, .deadTime = 0, .noise = 0.04};
    plan.settings = test::RunPlan::Settings(50, 2, 0);
    plan.before = 120;
    plan.after = 240;
    const TuningAnalysis a = Analyse(WithSavePause(test::SimulateRun(plan), plan.before, 2, 5));
    ASSERT_EQ(a.refusal, "") << AnalysisText(a);
    // What the oven did inside the pause is bridged, not read: looser than for a step sampled
    // throughout, but far from the half as long a lag and the refusal that the output held from
    // the first sample after the pause gave.
    const OvenModel& m = a.fit.Chosen().model;
    EXPECT_NEAR(m.gain, plan.oven.gain, 0.03 * plan.oven.gain) << AnalysisText(a);
    EXPECT_NEAR(m.lag, plan.oven.lag, 0.1 * plan.oven.lag) << AnalysisText(a);
    EXPECT_LE(m.deadTime, 1.0) << AnalysisText(a);

    const Suggestion& simc = a.suggestions.front();
    test::RunPlan tried = plan;
    tried.settings = WithGains(plan.settings, simc);
    tried.oven.seed = 101;
    // Sampled throughout, so that the figures it is held against are read, not bridged.
    const TuningAnalysis again = Analyse(test::SimulateRun(tried));
    const StepReport& predicted = simc.prediction.report;
    const StepReport& achieved = again.measuredReport;
    EXPECT_NEAR(achieved.overshootPercent.value_or(0), predicted.overshootPercent.value_or(0), 2)
        << AnalysisText(a);
    ASSERT_TRUE(predicted.riseTime && achieved.riseTime) << AnalysisText(again);
    EXPECT_NEAR(*achieved.riseTime, *predicted.riseTime, 0.2 * *predicted.riseTime)
        << AnalysisText(a);
    ASSERT_TRUE(predicted.settlingTime && achieved.settlingTime) << AnalysisText(again);
    EXPECT_NEAR(*achieved.settlingTime, *predicted.settlingTime, 0.2 * *predicted.settlingTime)
        << AnalysisText(a) << AnalysisText(again);
}

// The measured step is timed from SET_T's acknowledgement, as the predictions and the live step
// report are: the same step sampled throughout and around a save's pause reads alike.
TEST(TuningAssistant, theMeasuredStepIsTimedFromTheSaveRowsTime) {
    test::RunPlan plan;
    plan.before = 120;
    plan.after = 400;
    const RunSamples full = test::SimulateRun(plan);
    const StepReport whole = Analyse(full).measuredReport;
    const StepReport paused = Analyse(WithSavePause(full, plan.before, 2, 5)).measuredReport;
    ASSERT_TRUE(whole.riseTime && paused.riseTime && whole.settlingTime && paused.settlingTime);
    EXPECT_NEAR(*paused.riseTime, *whole.riseTime, 0.5);
    EXPECT_NEAR(*paused.settlingTime, *whole.settlingTime, 0.5);
}

// A set point that full output does not reach: every suggestion would be "not settled"; the
// analysis says why and gives none.
TEST(TuningAssistant, aSetPointBeyondFullOutputIsRefused) {
    test::RunPlan plan;
    plan.to = 150;  // 22 + 0.12 x 1000 = 142 degrees at full output
    const TuningAnalysis a = Analyse(test::SimulateRun(plan));
    EXPECT_NE(a.refusal.find("beyond what full output reaches"), std::string::npos)
        << AnalysisText(a);
    EXPECT_TRUE(a.suggestions.empty());
}

// Values no regulator gives, as a damaged file may hold: whatever is read, nothing prints as not
// a number.
TEST(TuningAssistant, hugeValuesPrintNoNotANumber) {
    RunSamples run = test::SimulateRun(test::RunPlan{});
    for (std::vector<double>* column :
         {&run.temperature, &run.proportional, &run.integral, &run.differential})
        std::fill(column->begin(), column->end(), 1e308);
    const std::string text = AnalysisText(Analyse(run));
    for (const char* bad : {"nan", "inf"})
        EXPECT_EQ(text.find(bad), std::string::npos) << text;
}

TEST(TuningAssistant, aLawScaleOtherThanOneIsCarriedIntoTheFields) {
    test::RunPlan plan;
    const TuningAnalysis one = Analyse(test::SimulateRun(plan));
    plan.law = {2, 2, 1};
    plan.settings = test::RunPlan::Settings(25, 1, 0);  // the same regulator in other units
    const TuningAnalysis two = Analyse(test::SimulateRun(plan));
    ASSERT_EQ(two.refusal, "") << AnalysisText(two);
    const double pg1 = *GainTextValue(one.suggestions.front().propGain);
    const double pg2 = *GainTextValue(two.suggestions.front().propGain);
    EXPECT_NEAR(pg2, pg1 / 2, 1.0);
}

// 25 s of a 60 s oven's answer: the model is shown, its gain and lag read short, and no gains.
TEST(TuningAssistant, aStepTooShortToShowTheLagGivesTheModelAndNoGains) {
    test::RunPlan plan;
    plan.after = 25;
    const TuningAnalysis a = Analyse(test::SimulateRun(plan));
    EXPECT_NE(a.refusal.find("the step is too short"), std::string::npos) << AnalysisText(a);
    EXPECT_TRUE(a.suggestions.empty());
    EXPECT_NE(ModelText(a).find("T = "), std::string::npos) << ModelText(a);
}

TEST(TuningAssistant, aStepOfTooFewSamplesIsRefused) {
    test::RunPlan plan;
    plan.after = 2;
    const TuningAnalysis a = Analyse(test::SimulateRun(plan));
    EXPECT_NE(a.refusal.find("no usable step"), std::string::npos) << a.refusal;
    EXPECT_TRUE(a.suggestions.empty());
}

// Heat only: a step down has the output off until the oven cools into the range.
TEST(TuningAssistant, aStepDownGivesNoNegativeGainOrTime) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        test::RunPlan plan;
        plan.from = 80;
        plan.to = 60;
        plan.oven.seed = seed;
        const TuningAnalysis a = Analyse(test::SimulateRun(plan));
        ASSERT_EQ(a.refusal, "") << AnalysisText(a);
        const OvenModel& m = a.fit.Chosen().model;
        EXPECT_GT(m.gain, 0);
        EXPECT_GT(m.lag, 0);
        EXPECT_GE(m.deadTime, 0);
        for (const Suggestion& s : a.suggestions)
            EXPECT_TRUE(s.gains.kc > 0 && s.gains.ti > 0 && s.gains.td >= 0) << s.rule;
    }
}

// Ovens whose rules ask for more than a field holds, or for less than its least step: each
// suggestion is whole where the field is, at most five characters, inside the fields' range
// (the regulator refuses anything else, and a refused value ends the session) and keeps the
// constituents its rule has.
struct FieldCase {
    const char* name;
    test::RunPlan plan;
    int decimals = 0;  ///< those the fields show: a suggestion may have no more
};

test::RunPlan FieldPlan(test::TrueOven oven, test::TrueLaw law, RegulatorSettings settings,
                        double fullOutput, double after) {
    test::RunPlan plan;
    plan.oven = oven;
    plan.law = law;
    plan.settings = settings;
    plan.settings.fullOutput = fullOutput;
    plan.settings.propLimit = fullOutput;
    plan.settings.intlLimit = fullOutput;
    plan.after = after;
    return plan;
}

test::RunPlan SampledOnce(test::RunPlan plan) {
    plan.control = 0.2;
    plan.controlsPerSample = 1;
    return plan;
}

RegulatorSettings WithTexts(RegulatorSettings s, const char* pg, const char* ig, const char* dg) {
    s.propGainText = pg;
    s.intlGainText = ig;
    s.deriGainText = dg;
    return s;
}

std::vector<FieldCase> FieldCases() {
    return {
        // SIMC asks for 25053 / 31266 under tc = L (L: half a sample), AMIGO for 17466 / 13317.
        {"fast oven, near-zero dead time",
         FieldPlan({.gain = 0.12, .lag = 60, .deadTime = 0, .noise = 0.05}, {0.1, 0.1, 1},
                   test::RunPlan::Settings(500, 20, 0), 1000, 400)},
        // A 16-bit output: a count heats 65 times less, SIMC asks for Prop_Gain 11702 and
        // Ziegler-Nichols for 21063 (the
        // regulator works once a sample: its integral at rest moves by many counts a sample).
        {"16-bit output",
         SampledOnce(FieldPlan({.gain = 120.0 / 65535, .lag = 60, .deadTime = 3, .noise = 0.05},
                               {0.5, 1, 2}, test::RunPlan::Settings(1000, 20, 0), 65535, 600))},
        // A slow oven: SIMC's integral, 0.35 a count, rounds to 0 in a whole field (167 / 0 / 0,
        // "not settled").
        {"slow oven, coarse integral",
         FieldPlan({.gain = 0.12, .lag = 600, .deadTime = 30, .noise = 0.05}, {0.5, 1, 2},
                   test::RunPlan::Settings(100, 1, 0), 1000, 1800)},
        // The same oven under a regulator that holds one decimal: the integral is given as one
        // ("0.3" or "0.4"), not rounded to 0 and raised to 1.
        {"slow oven, one-decimal fields",
         FieldPlan({.gain = 0.12, .lag = 600, .deadTime = 30, .noise = 0.05}, {0.5, 1, 2},
                   WithTexts(test::RunPlan::Settings(100, 1, 0), "100.0", "1.0", "0.0"), 1000,
                   1800),
         1},
    };
}

TEST(TuningAssistant, everySuggestionIsAValueTheFieldsTakeAndKeepsItsRulesConstituents) {
    const TuningOptions options;
    for (const FieldCase& c : FieldCases()) {
        const TuningAnalysis a = Analyse(test::SimulateRun(c.plan));
        ASSERT_EQ(a.refusal, "") << c.name << "\n" << AnalysisText(a);
        EXPECT_FALSE(a.suggestions.empty()) << c.name;
        for (const Suggestion& s : a.suggestions) {
            const std::string why = std::string(c.name) + ", " + s.rule + "\n" + AnalysisText(a);
            for (const std::string& text : {s.propGain, s.intlGain, s.deriGain}) {
                EXPECT_LE(text.size(), kGainTextLength) << why;
                EXPECT_LE(GainTextDecimals(text), c.decimals) << why;
                const std::optional<double> value = GainTextValue(text);
                ASSERT_TRUE(value) << why;
                EXPECT_GE(*value, options.gainRange.least) << why;
                EXPECT_LE(*value, options.gainRange.most) << why;
            }
            EXPECT_GT(*GainTextValue(s.propGain), 0) << why;
            if (s.gains.ti > 0) {
                EXPECT_GT(*GainTextValue(s.intlGain), 0) << why;
                // SIMC's integral, 0.35 a count: a decimal, not the whole field's 0 raised to 1.
                if (c.decimals > 0 && s.rule == "SIMC") {
                    EXPECT_LT(*GainTextValue(s.intlGain), 1) << why;
                }
            }
            if (s.gains.td > 0) {
                EXPECT_GT(*GainTextValue(s.deriGain), 0) << why;
            }
        }
    }
}

// An analysis whose integral's scale was read within `error` only (a problem at the strict bar),
// its Intl_Gain field shown as `form`, with one row per Intl_Gain in `rows`.
TuningAnalysis CoarseIntegral(double error, const std::string& form,
                              std::initializer_list<const char*> rows) {
    TuningAnalysis a;
    a.law.integral.scaleError = error;
    a.coarseIntegral = "does not follow its law (R² 0.90, scale ±7 %)";
    a.settings.intlGainText = form;
    for (const char* ig : rows) {
        Suggestion s;
        s.rule = ig;
        s.intlGain = ig;
        a.suggestions.push_back(s);
    }
    return a;
}

TEST(TuningAssistant, aCoarseIntegralScaleKeepsTheRowsWhoseIntlGainFieldStepIsCoarserStill) {
    // A field step q rounds with a spread of q / sqrt(12): 7.2 % of Intl_Gain 4, 5.8 % of 5,
    // never more than 10 % nor less than 3 %.
    const struct {
        double error;
        const char* form;
        const char* intlGain;
        bool kept;
    } rows[] = {
        {0.0720, "4", "4", true},    {0.0725, "4", "4", false},  {0.0570, "4", "5", true},
        {0.0590, "4", "5", false},   {0.0999, "1", "1", true},   {0.1001, "1", "1", false},
        {0.0299, "1", "40", true},   {0.0310, "1", "40", false}, {0.0700, "0.3", "0.4", true},
        {0.0700, "0.3", "4", false}, {0.0999, "4", "0", true},
    };
    for (const auto& row : rows) {
        TuningAnalysis a = CoarseIntegral(row.error, row.form, {row.intlGain});
        HoldRowsToTheIntegralScale(a);
        EXPECT_EQ(a.suggestions.size(), row.kept ? 1u : 0u)
            << row.intlGain << " in a field of " << row.form << " at " << row.error;
        EXPECT_EQ(a.refusal.empty(), row.kept) << row.intlGain << " at " << row.error;
    }
}

TEST(TuningAssistant, aCoarseIntegralScaleSaysWhatItKeptOrWhyItGivesNoGains) {
    TuningAnalysis kept = CoarseIntegral(0.07, "4", {"4", "5"});
    HoldRowsToTheIntegralScale(kept);
    ASSERT_EQ(kept.suggestions.size(), 1u);
    EXPECT_EQ(kept.suggestions[0].intlGain, "4");
    EXPECT_NEAR(kept.integralScaleNeeded, 1 / std::sqrt(12.0) / 4, 1e-12);
    ASSERT_EQ(kept.notes.size(), 1u);
    EXPECT_TRUE(kept.notes[0].starts_with("The integral's scale is known only within 7.0 %"))
        << kept.notes[0];

    TuningAnalysis none = CoarseIntegral(0.07, "4", {"5", "6"});
    HoldRowsToTheIntegralScale(none);
    EXPECT_TRUE(none.suggestions.empty());
    EXPECT_EQ(none.refusal,
              "the integral constituent's scale is known only within 7.0 %, and the Intl_Gain "
              "its suggestions ask for needs it within 5.8 %");
    EXPECT_FALSE(none.law.integral.Usable());  // shown as not used

    // Read within the strict bar, every row stays; what they would need is still told.
    TuningAnalysis strict = CoarseIntegral(0.02, "4", {"5", "40"});
    strict.coarseIntegral.clear();
    HoldRowsToTheIntegralScale(strict);
    EXPECT_EQ(strict.suggestions.size(), 2u);
    EXPECT_TRUE(strict.notes.empty());
    EXPECT_NEAR(strict.integralScaleNeeded, 1 / std::sqrt(12.0) / 5, 1e-12);
}

}  // namespace
}  // namespace pidterm
