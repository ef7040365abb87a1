// SIMC's tc search on an oven given as its model: lengthened until the gains fit the fields and
// the predicted overshoot is within the limit, each lengthening told.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GainText.h"
#include "SimcSearch.h"

namespace pidterm {
namespace {

// A fast oven (K 0.1, T 10 s, L 0.5 s) identified from a step 20 -> 40 sampled every 0.5 s, its
// law read PI with the proportional scale `pScale`: 0.004 asks for a Prop_Gain near 25,000 at
// tc = L, beyond the regulator's 10000.
TuningAnalysis FastOven(double pScale) {
    TuningAnalysis a;
    a.period = 0.5;
    a.step.from = 20;
    a.step.to = 40;
    a.restingValue = 20;
    a.measured.assign(240, 40);
    a.settings = {10, 1, 0, 1000, 1000, 1000, 10, 1000, "10", "1", "0"};
    a.law.proportional.scale = pScale;
    a.law.integral.scale = 1;
    a.law.differential.problem = "was not read";
    a.fit.firstOrder.model = {0.1, 10, 0, 0.5, 20};
    return a;
}

TEST(SimcSearch, tcIsLengthenedUntilTheGainsFitTheFieldsAndTheOvershootTheLimit) {
    TuningAnalysis a = FastOven(0.004);
    const TuningOptions options;
    SuggestionPredictor predictor(a, options);
    const std::optional<Suggestion> simc = SimcSuggestion(a, options, predictor);
    ASSERT_TRUE(simc);
    for (const std::string& text : {simc->propGain, simc->intlGain, simc->deriGain})
        EXPECT_TRUE(FieldTakes(text, options.gainRange)) << text;
    EXPECT_GT(*GainTextValue(simc->intlGain), 0);  // a PI rule keeps its integral
    EXPECT_GT(simc->closedLoopTime, 0.5);
    EXPECT_LE(simc->prediction.report.overshootPercent.value_or(0), options.overshootLimit);
    EXPECT_FALSE(simc->overshootFlagged);
    const bool told = std::any_of(a.notes.begin(), a.notes.end(), [](const std::string& note) {
        return note.starts_with("SIMC: tc lengthened from 0.5 s to ") &&
               note.ends_with("for its gains to fit the fields (0 to 10000).");
    });
    EXPECT_TRUE(told) << (a.notes.empty() ? "no note" : a.notes.front());
}

// A lag-dominant oven (K 0.12, T 60 s, L 3 s: L/T 0.05) stepped 60 -> 66, its law read with
// fine steps of both gains (P 0.05, I 0.01): SIMC at tc = L overshoots by some 18 % through its
// integral time 4 (tc + L) = 24 s, far below the lag.
TuningAnalysis LagDominantOven() {
    TuningAnalysis a;
    a.period = 0.2;
    a.step.from = 60;
    a.step.to = 66;
    a.restingValue = 60;
    a.measured.assign(3000, 66);
    a.settings = {40, 10, 0, 1000, 1000, 1000, 30, 1000, "40", "10", "0"};
    a.law.proportional.scale = 0.05;
    a.law.integral.scale = 0.01;
    a.law.differential.problem = "was not read";
    a.fit.firstOrder.model = {0.12, 60, 0, 3, 22};
    return a;
}

// Holding the overshoot by a longer integral time (up to the lag, then tc lengthened with it held
// there) keeps more of SIMC's gain than SIMC's own longer tc, which cuts the gain and the integral
// alike: the row given is predicted within the limit and to err less than SIMC's shortest tc
// within it.
TEST(SimcSearch, onALagDominantOvenTheIntegralTimeIsLengthenedWhereThatErrsLessThanALongerTc) {
    TuningAnalysis a = LagDominantOven();
    const TuningOptions options;
    SuggestionPredictor predictor(a, options);
    const std::optional<Suggestion> simc = SimcSuggestion(a, options, predictor);
    ASSERT_TRUE(simc);
    const OvenModel& model = a.fit.firstOrder.model;
    EXPECT_LE(simc->prediction.report.overshootPercent.value_or(0), options.overshootLimit);
    EXPECT_GT(simc->gains.ti, 24 * 1.1);
    EXPECT_LE(simc->gains.ti, model.lag + 1e-9);
    const bool told = std::any_of(a.notes.begin(), a.notes.end(), [](const std::string& note) {
        return note.starts_with("SIMC: Ti lengthened from 24.0 s to ");
    });
    EXPECT_TRUE(told) << (a.notes.empty() ? "no note" : a.notes.front());
    const auto iae = [&a](const Suggestion& s) {
        double sum = 0;
        for (double v : s.prediction.temperature)
            sum += std::abs(a.step.to - v);
        return sum;
    };
    double tc = model.deadTime;
    Suggestion longer;
    do {
        tc *= 1.2;
        ASSERT_LT(tc, 40) << "no tc within the limit";
        ASSERT_TRUE(predictor.Fill("SIMC", SimcGains(model, tc, false), longer, true));
    } while (longer.prediction.report.overshootPercent.value_or(0) > options.overshootLimit);
    EXPECT_LT(simc->closedLoopTime, tc);
    EXPECT_GT(simc->gains.kc, longer.gains.kc);
    EXPECT_LT(iae(*simc), 0.9 * iae(longer)) << "tc " << tc;
}

TEST(SimcSearch, gainsThatFitNoFieldWhateverTcAreNotOfferedAndSaidSo) {
    TuningAnalysis a = FastOven(1);
    TuningOptions options;
    options.gainRange = {5, 6};  // no Intl_Gain as small as tc's lengthening needs fits here
    SuggestionPredictor predictor(a, options);
    EXPECT_FALSE(SimcSuggestion(a, options, predictor));
    ASSERT_EQ(a.notes.size(), 1u);
    EXPECT_EQ(a.notes.front(),
              "SIMC: its gains do not fit the fields (5 to 6) whatever tc: not offered.");
}

}  // namespace
}  // namespace pidterm
