// The run the graphs show, taken back from their timeline and stores: a run simulated here with a
// known oven and law is fed to them as the sampling and the panel feed them, and what comes back
// must be that run again, so that its step gives the oven it was made with.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "FakeRunClock.h"
#include "SeriesStore.h"
#include "SimulatedRun.h"
#include "TimelineSamples.h"
#include "TuningAssistant.h"

namespace pidterm {
namespace {

ParamsRead ReadOf(const RegulatorSettings& s, double setPoint) {
    const auto whole = [](double v) { return std::to_string(static_cast<long>(v)); };
    return {whole(setPoint),     s.propGainText,
            s.intlGainText,      s.deriGainText,
            whole(s.propLimit),  whole(s.intlLimit),
            whole(s.deriLimit),  whole(s.range),
            whole(s.fullOutput), "4"};
}

// The graphs' side of a run: its timeline and the four lines' points.
struct ShownRun {
    test::FakeRunClock clock;
    RunTimeline timeline{clock};
    SeriesStore t, p, i, d;
    std::size_t next = 0;  // the graphs' X of the next sample

    RunColumns Columns() const { return {t, p, i, d}; }
    void Sample(const RunSamples& run, std::size_t k) {
        clock.now = run.seconds[k];
        timeline.AddSample(run.temperature[k]);
        const auto x = static_cast<double>(next++);
        t.Add(x, run.temperature[k]);
        p.Add(x, run.proportional[k]);
        i.Add(x, run.integral[k]);
        d.Add(x, run.differential[k]);
    }
    void Report(RunEvent event, double seconds) {
        clock.now = seconds;
        timeline.AddEvent(event);
    }
};

// Feeds `run` (one set point change) with the connection before it and the change's SAVE
// reported between the two samples it falls between, at `saveSeconds`, the regulator having
// taken the set point `sinceTaken` seconds before.
void Feed(ShownRun& shown, const RunSamples& run, double saveSeconds, double sinceTaken = 0) {
    const RegulatorSettings& s = run.settings.front();
    shown.Report(RunEvent::Connected("/dev/ttyUSB0", ReadOf(s, run.setPoint.front())), -1);
    for (std::size_t k = 0; k < run.Size(); ++k) {
        if (k > 0 && run.setPoint[k] != run.setPoint[k - 1]) {
            RunEvent save = RunEvent::Save({}, ReadOf(s, run.setPoint[k]));
            save.sinceSetPointTaken = sinceTaken;
            shown.Report(save, saveSeconds);
        }
        shown.Sample(run, k);
    }
}

TEST(TimelineSamples, givesBackTheRunItsGraphsWereFedWith) {
    const test::RunPlan plan;
    const RunSamples run = test::SimulateRun(plan);
    const std::vector<StepSpan> steps = StepsOf(run);
    ASSERT_EQ(steps.size(), 1u);
    const double saveSeconds = run.seconds[steps[0].change] - 0.05;
    ShownRun shown;
    Feed(shown, run, saveSeconds);

    const RunSamples back = SamplesOf(shown.timeline, shown.Columns());
    ASSERT_EQ(back.Size(), run.Size());
    for (std::size_t k = 0; k < run.Size(); ++k) {
        ASSERT_NEAR(back.seconds[k], run.seconds[k], SampleTimes::kDefaultTolerance) << k;
        ASSERT_EQ(back.temperature[k], run.temperature[k]) << k;
        ASSERT_EQ(back.proportional[k], run.proportional[k]) << k;
        ASSERT_EQ(back.integral[k], run.integral[k]) << k;
        ASSERT_EQ(back.differential[k], run.differential[k]) << k;
        ASSERT_EQ(back.setPoint[k], run.setPoint[k]) << k;
        const RegulatorSettings& s = back.SettingsAt(k);
        ASSERT_EQ(s.propGain, plan.settings.propGain) << k;
        ASSERT_EQ(s.fullOutput, plan.settings.fullOutput) << k;
        ASSERT_EQ(s.range, plan.settings.range) << k;
    }
    EXPECT_EQ(back.saves, std::vector<double>{saveSeconds});

    const std::vector<StepSpan> backSteps = StepsOf(back);
    ASSERT_EQ(backSteps.size(), 1u);
    EXPECT_EQ(backSteps[0].change, steps[0].change);
    const TuningAnalysis a = AnalyseStep(back, backSteps[0]);
    ASSERT_EQ(a.refusal, "") << AnalysisText(a);
    const OvenModel& m = a.fit.Chosen().model;
    EXPECT_NEAR(m.gain, plan.oven.gain, 0.03 * plan.oven.gain);
    EXPECT_NEAR(m.lag, plan.oven.lag, 0.05 * plan.oven.lag);
    EXPECT_NEAR(m.deadTime, plan.oven.deadTime, std::max(0.4, 0.1 * plan.oven.deadTime));
}

// What the click copies is the change's part of the run: from 600 s before the change, whatever
// sample it was pointed at; the analysis of that part reads the same oven from the same step.
TEST(TimelineSamples, theWindowCopiedIsTheChangesPartOfTheRunAndGivesItsAnalysis) {
    test::RunPlan plan;
    plan.before = 900;
    const RunSamples run = test::SimulateRun(plan);
    const std::vector<StepSpan> steps = StepsOf(run);
    ASSERT_EQ(steps.size(), 1u);
    ShownRun shown;
    Feed(shown, run, run.seconds[steps[0].change] - 0.05);
    const std::size_t change = steps[0].change;
    const double at = run.seconds[change];
    std::size_t first = 0;
    while (run.seconds[first] < at - 600)
        ++first;
    for (const std::optional<double> near :
         {std::optional<double>{}, std::optional<double>{0.0},
          std::optional<double>{static_cast<double>(run.Size())}}) {
        const SampleWindow window = StepWindow(SnapshotOf(shown.timeline, shown.Columns()), near);
        EXPECT_EQ(window.first, first);
        EXPECT_EQ(window.end, run.Size());
    }
    const RunSnapshot snapshot = SnapshotOf(shown.timeline, shown.Columns());
    const SampleWindow window = StepWindow(snapshot, std::nullopt);
    const RunSamples part = SamplesOf(snapshot, window);
    ASSERT_EQ(part.Size(), run.Size() - first);
    EXPECT_EQ(part.seconds.front(), shown.timeline.Times().TimeAt(first));
    EXPECT_EQ(part.SettingsAt(0).propGain, plan.settings.propGain);  // read before the part
    const std::vector<StepSpan> partSteps = StepsOf(part);
    ASSERT_EQ(partSteps.size(), 1u);
    EXPECT_EQ(partSteps[0].change, change - first);
    const TuningAnalysis whole =
        AnalyseStep(SamplesOf(shown.timeline, shown.Columns()),
                    StepsOf(SamplesOf(shown.timeline, shown.Columns()))[0]);
    const TuningAnalysis a = AnalyseStep(part, partSteps[0]);
    ASSERT_EQ(a.refusal, "") << AnalysisText(a);
    EXPECT_NEAR(a.fit.Chosen().model.gain, whole.fit.Chosen().model.gain,
                0.005 * whole.fit.Chosen().model.gain);
    EXPECT_NEAR(a.fit.Chosen().model.lag, whole.fit.Chosen().model.lag,
                0.01 * whole.fit.Chosen().model.lag);
}

// The save's report comes when all its commands are answered, seconds after SET_T's OK!; the
// step the analysis reads starts at the OK!, as the step report's does and the recording's.
TEST(TimelineSamples, timesASaveWhenTheRegulatorTookItsSetPointNotWhenTheSaveEnded) {
    const test::RunPlan plan;
    const RunSamples run = test::SimulateRun(plan);
    const std::vector<StepSpan> steps = StepsOf(run);
    ASSERT_EQ(steps.size(), 1u);
    const double taken = run.seconds[steps[0].change] - 0.05;
    ShownRun shown;
    Feed(shown, run, taken + 2.4, 2.4);

    const RunSamples back = SamplesOf(shown.timeline, shown.Columns());
    ASSERT_EQ(back.saves.size(), 1u);
    EXPECT_NEAR(back.saves[0], taken, 1e-9);
    const std::vector<StepSpan> backSteps = StepsOf(back);
    ASSERT_EQ(backSteps.size(), 1u);
    EXPECT_NEAR(backSteps[0].changeSeconds, taken, SampleTimes::kDefaultTolerance);
}

// After CLEAR the graphs start at X 0 again: the values read before it are still in force, and
// the samples before it are gone from the graphs as from the run.
TEST(TimelineSamples, afterClearKeepsTheValuesInForceFromTheFirstSample) {
    const test::RunPlan plan;
    const RunSamples run = test::SimulateRun(plan);
    ShownRun shown;
    Feed(shown, run, run.seconds[run.Size() / 2]);
    shown.Report(RunEvent::Plain(RunEventKind::Clear), run.seconds.back());
    shown.t.Clear(), shown.p.Clear(), shown.i.Clear(), shown.d.Clear();
    shown.next = 0;
    for (std::size_t k = run.Size() - 5; k < run.Size(); ++k)
        shown.Sample(run, k);

    const RunSamples back = SamplesOf(shown.timeline, shown.Columns());
    ASSERT_EQ(back.Size(), 5u);
    for (std::size_t k = 0; k < back.Size(); ++k) {
        EXPECT_EQ(back.SettingsAt(k).fullOutput, plan.settings.fullOutput);
        EXPECT_EQ(back.setPoint[k], plan.to);
    }
    EXPECT_TRUE(back.saves.empty());
    EXPECT_TRUE(StepsOf(back).empty());
}

// The click takes a snapshot and the analysis copies from it on its own thread while the sampling
// goes on: the stores' chunks grow (and move), a save comes, the graphs are cleared. What the
// snapshot gives stays the run as it was at the click.
TEST(TimelineSamples, aSnapshotReadOnAnotherThreadStaysTheRunAsItWasWhileTheRunGoesOn) {
    test::RunPlan plan;
    plan.before = 300;
    const RunSamples run = test::SimulateRun(plan);
    const std::vector<StepSpan> steps = StepsOf(run);
    ASSERT_EQ(steps.size(), 1u);
    ShownRun shown;
    const RegulatorSettings& s = run.settings.front();
    shown.Report(RunEvent::Connected("/dev/ttyUSB0", ReadOf(s, run.setPoint.front())), -1);
    // 700 samples: past the stores' first chunk, so that their next growth moves it.
    const std::size_t taken = 700;
    ASSERT_LT(taken, steps[0].change);
    for (std::size_t k = 0; k < taken; ++k)
        shown.Sample(run, k);
    const RunSamples expected = SamplesOf(shown.timeline, shown.Columns());
    const RunSnapshot snapshot = SnapshotOf(shown.timeline, shown.Columns());

    RunSamples copied;
    std::thread analysis([&] { copied = SamplesOf(snapshot, StepWindow(snapshot, std::nullopt)); });
    for (std::size_t k = taken; k < run.Size(); ++k) {
        if (run.setPoint[k] != run.setPoint[k - 1])
            shown.Report(RunEvent::Save({}, ReadOf(s, run.setPoint[k])), run.seconds[k] - 0.05);
        shown.Sample(run, k);
    }
    shown.Report(RunEvent::Plain(RunEventKind::Clear), run.seconds.back());
    shown.t.Clear(), shown.p.Clear(), shown.i.Clear(), shown.d.Clear();
    analysis.join();

    ASSERT_EQ(copied.Size(), taken);
    EXPECT_EQ(copied.seconds, expected.seconds);
    EXPECT_EQ(copied.temperature, expected.temperature);
    EXPECT_EQ(copied.proportional, expected.proportional);
    EXPECT_EQ(copied.integral, expected.integral);
    EXPECT_EQ(copied.differential, expected.differential);
    EXPECT_EQ(copied.setPoint, expected.setPoint);
    EXPECT_TRUE(copied.saves.empty());
    EXPECT_TRUE(StepsOf(copied).empty());
    EXPECT_EQ(SamplesOf(snapshot).temperature, expected.temperature);  // read again, the same
}

TEST(TimelineSamples, leavesOutSamplesNotEveryLineHoldsAndHasNoValuesBeforeARead) {
    ShownRun shown;
    shown.timeline.AddSample(20);
    shown.timeline.AddSample(21);
    shown.t.Add(0, 20), shown.t.Add(1, 21);
    shown.p.Add(0, 0), shown.i.Add(0, 0), shown.d.Add(0, 0);
    const RunSamples back = SamplesOf(shown.timeline, shown.Columns());
    ASSERT_EQ(back.Size(), 1u);
    EXPECT_EQ(back.SettingsAt(0).fullOutput, 0);
}

}  // namespace
}  // namespace pidterm
