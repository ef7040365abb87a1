// What the tuning assistant's window shows and does, driven without the window: the step the
// operator pointed at, the table's rows, the suggestion chosen, and SIMC's slider.

#include <gtest/gtest.h>

#include "FigureText.h"
#include "SimulatedRun.h"
#include "TuningSession.h"

namespace pidterm {
namespace {

TEST(StepNear, takesTheAnswerThatHoldsTheSample) {
    const std::vector<StepSpan> steps = {
        {100, 300, 60, 80, 0}, {300, 500, 80, 70, 0}, {500, 900, 70, 90, 0}};
    struct Case {
        std::optional<double> sample;
        std::size_t step;
    };
    for (const Case& c : {Case{std::nullopt, 2}, Case{0, 0}, Case{99.5, 0}, Case{100, 0},
                          Case{299.9, 0}, Case{300, 1}, Case{650, 2}, Case{1e6, 2}})
        EXPECT_EQ(StepNear(steps, c.sample), c.step) << c.sample.value_or(-1);
    EXPECT_EQ(StepNear({}, 10.0), std::nullopt);
}

TEST(TuningSession, sliderRunsFromAQuarterOfTheDeadTimeToFourTimesIt) {
    EXPECT_DOUBLE_EQ(TuningSession::ClosedLoopFactorAt(0), 0.25);
    EXPECT_DOUBLE_EQ(TuningSession::ClosedLoopFactorAt(TuningSession::kSliderEnd / 2), 1);
    EXPECT_DOUBLE_EQ(TuningSession::ClosedLoopFactorAt(TuningSession::kSliderEnd), 4);
    EXPECT_DOUBLE_EQ(TuningSession::ClosedLoopFactorAt(-5), 0.25);
}

class Session : public testing::Test {
protected:
    const test::RunPlan plan;
    const RunSamples run = test::SimulateRun(plan);
};

TEST_F(Session, showsEachSuggestionThenTheMeasuredStepAndChoosesSimc) {
    TuningSession session(run, std::nullopt, true);
    const TuningAnalysis& a = session.Analysis();
    ASSERT_EQ(a.refusal, "") << session.Text();
    const std::vector<TuningSession::Row> rows = session.Rows();
    ASSERT_EQ(rows.size(), a.suggestions.size() + 1);
    for (std::size_t i = 0; i < a.suggestions.size(); ++i) {
        EXPECT_EQ(rows[i][0], a.suggestions[i].rule);
        EXPECT_EQ(rows[i][1], a.suggestions[i].propGain);
        EXPECT_EQ(rows[i][2], a.suggestions[i].intlGain);
        EXPECT_EQ(rows[i][3], a.suggestions[i].deriGain);
    }
    EXPECT_EQ(rows.back()[0], "measured");
    EXPECT_EQ(rows.back()[1], plan.settings.propGainText);
    EXPECT_EQ(session.ChosenRow(), 0u);
    EXPECT_EQ(a.suggestions.front().rule, "SIMC");
    EXPECT_EQ(session.ChosenGains(),
              (GainTexts{a.suggestions[0].propGain, a.suggestions[0].intlGain,
                         a.suggestions[0].deriGain}));
    EXPECT_TRUE(session.CanPutInFields());
    EXPECT_NE(session.Heading().find("60.00 \u2192 80.00"), std::string::npos);
    // The measured curve: the sample before the change, then the answer, timed from the change.
    const std::vector<CurvePoint>& curve = session.MeasuredCurve();
    const StepSpan& step = a.step;
    ASSERT_EQ(curve.size(), step.end - step.change + 1);
    EXPECT_EQ(curve.front().seconds, run.seconds[step.change - 1] - step.changeSeconds);
    EXPECT_LT(curve.front().seconds, 0);
    EXPECT_EQ(curve.front().value, run.temperature[step.change - 1]);
    EXPECT_GE(curve[1].seconds, 0);
    EXPECT_EQ(curve.back().value, run.temperature[step.end - 1]);
}

TEST_F(Session, putsNothingInTheFieldsForAReopenedRunOrTheMeasuredRow) {
    TuningSession reopened(run, std::nullopt, false);
    EXPECT_TRUE(reopened.ChosenGains().has_value());
    EXPECT_FALSE(reopened.CanPutInFields());

    TuningSession live(run, std::nullopt, true);
    live.ChooseRow(live.SuggestionCount());  // the measured row
    EXPECT_EQ(live.ChosenRow(), std::nullopt);
    EXPECT_EQ(live.ChosenGains(), std::nullopt);
    EXPECT_FALSE(live.CanPutInFields());
}

// The slider's SIMC row is the one a whole analysis with that closed-loop time gives; the other
// rows stay as they were, and the suggestion chosen stays with its rule.
TEST_F(Session, sliderSuggestsSimcAgainAndLeavesTheOtherRows) {
    TuningSession session(run, std::nullopt, true);
    const std::vector<TuningSession::Row> before = session.Rows();
    session.ChooseRow(1);
    const std::string chosen = before[1][0];
    for (int position : {0, 80, TuningSession::kSliderEnd}) {
        session.SetSliderPosition(position);
        TuningOptions options;
        options.closedLoopFactor = TuningSession::ClosedLoopFactorAt(position);
        const TuningAnalysis whole = AnalyseStep(run, StepsOf(run).front(), options);
        const std::vector<TuningSession::Row> rows = session.Rows();
        ASSERT_EQ(rows.size(), before.size()) << position;
        EXPECT_EQ(rows[0][0], "SIMC");
        EXPECT_EQ(rows[0][1], whole.suggestions.front().propGain) << position;
        EXPECT_EQ(rows[0][2], whole.suggestions.front().intlGain) << position;
        EXPECT_EQ(session.Analysis().suggestions.front().prediction.temperature,
                  whole.suggestions.front().prediction.temperature)
            << position;
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], before[i]) << position << " row " << i;
        EXPECT_EQ(session.Rows()[*session.ChosenRow()][0], chosen);
    }
    // Smoother is a smaller gain than tighter.
    TuningSession tight(run, std::nullopt, true);
    tight.SetSliderPosition(0);
    EXPECT_GT(std::stod(tight.Rows()[0][1]), std::stod(session.Rows()[0][1]));
    EXPECT_EQ(session.ClosedLoopText().rfind("tc = 4.00 L = ", 0), 0u) << session.ClosedLoopText();
}

TEST(TuningSessionWithoutAStep, offersNothing) {
    test::RunPlan plan;
    plan.to = plan.from;
    const TuningSession session(test::SimulateRun(plan), 10.0, true);
    EXPECT_FALSE(session.HasStep());
    EXPECT_FALSE(session.CanTune());
    EXPECT_TRUE(session.Rows().empty());
    EXPECT_FALSE(session.CanPutInFields());
    EXPECT_NE(session.Text().find("No gains: no set point change"), std::string::npos)
        << session.Text();
}

// tc is read against the dead time SIMC was applied to: here half a sample, the least a sampled
// loop has, where the fit finds none; lengthened for the gains to fit the fields.
TEST(TuningSession, theSlidersTextGivesTheTcSimcUsed) {
    test::RunPlan plan;
    plan.oven = {.gain = 0.12, .lag = 60, .deadTime = 0, .noise = 0.05};
    plan.law = {0.1, 0.1, 1};
    plan.settings = test::RunPlan::Settings(500, 20, 0);
    plan.after = 400;
    const TuningSession session(test::SimulateRun(plan), std::nullopt, true);
    ASSERT_TRUE(session.CanTune()) << session.Text();
    const Suggestion& simc = session.Analysis().suggestions.front();
    ASSERT_EQ(simc.rule, "SIMC");
    const std::string text = session.ClosedLoopText();
    EXPECT_NE(text.find(" = " + FixedText(simc.closedLoopTime, 1) + " s"), std::string::npos)
        << text << "\n"
        << session.Text();
    EXPECT_NE(text.find("lengthened from 1.00 L"), std::string::npos) << text;
}

}  // namespace
}  // namespace pidterm
