#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RecordingReader.h"
#include "Scenario.h"
#include "SessionBatchRun.h"
#include "ThermalPlant.h"

namespace pidterm {
namespace {

Scenario Load(const std::string& name, const char* folder = PIDTERM_SCENARIOS) {
    ScenarioParse parsed = LoadScenario(std::string(folder) + "/" + name);
    EXPECT_TRUE(parsed.scenario) << parsed.error;
    return parsed.scenario.value_or(Scenario{});
}

std::vector<RunEvent> EventsOf(const std::string& recording, RunEventKind kind) {
    RecordingReader reader("session");
    reader.Feed(recording);
    const RecordingLoad load = reader.Finish();
    std::vector<RunEvent> events;
    if (!load.recording) return events;
    for (const TimedRunEvent& e : load.recording->Events())
        if (e.event.kind == kind) events.push_back(e.event);
    return events;
}

double Hottest(const SessionBatchResult& r) {
    double most = -1e9;
    for (const BatchSample& s : r.run.samples)
        most = std::max(most, s.trueTemperature);
    return most;
}

TEST(SessionBatchTest, TunesEachOvenEndToEndThroughTheOperatorsSaves) {
    for (const char* name :
         {"fast-fopdt.scenario", "fast-two-lags.scenario", "fast-noisy.scenario"}) {
        SCOPED_TRACE(name);
        const Scenario scenario = Load(name);
        const SelfTuneSettings settings =
            ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
        const SessionBatchResult r = RunSession(scenario, settings);
        const SelfTuneSummary& s = r.summary;
        ASSERT_EQ(s.phase, SelfTunePhase::End) << s.text;
        ASSERT_FALSE(s.tries.empty());
        EXPECT_LE(s.tries.size(), 2u);
        // The step and a try; a second try adds its step up and the return to working.
        EXPECT_EQ(s.savesMade, 2 + 2 * static_cast<int>(s.tries.size() - 1));
        EXPECT_LE(s.savesMade, AnnouncedSaves(settings));
        ASSERT_GE(r.phases.size(), 5u);
        EXPECT_EQ(std::vector(r.phases.begin(), r.phases.begin() + 4),
                  (std::vector{SelfTunePhase::AtRest, SelfTunePhase::Step, SelfTunePhase::Suggest,
                               SelfTunePhase::Try}));
        EXPECT_EQ(r.phases.back(), SelfTunePhase::End);
        EXPECT_LT(Hottest(r), settings.highest);
        // Switched on cold, as an operator's oven often is: the session waits until it rests at
        // the working temperature before its step.
        ASSERT_FALSE(r.run.samples.empty());
        EXPECT_LT(r.run.samples.front().trueTemperature, 30);
        for (const BatchSample& x : r.run.samples) {
            if (x.seconds < s.firstSaveSeconds - kRestWindow || x.seconds >= s.firstSaveSeconds)
                continue;
            ASSERT_NEAR(x.trueTemperature, 60, 0.1 * settings.step) << "at " << x.seconds;
        }

        // The recording read back: a SAVE row for each save, a SESSION row for each phase, and
        // the last try's gains in force at the working temperature.
        const std::vector<RunEvent> saves = EventsOf(r.run.recording, RunEventKind::Save);
        ASSERT_EQ(saves.size(), static_cast<std::size_t>(s.savesMade));
        EXPECT_EQ(EventsOf(r.run.recording, RunEventKind::Session).size(), r.phases.size());
        const RunEvent& last = saves.back();
        EXPECT_EQ(last.read[0], "60");
        EXPECT_EQ(last.read[1], s.tries.back().propGain);
        EXPECT_EQ(last.read[2], s.tries.back().intlGain);
        EXPECT_EQ(last.read[3], s.tries.back().deriGain);
        EXPECT_EQ(saves.front().sent[0], "66");
    }
}

TEST(SessionBatchTest, AFirstTryThatMeetsItsPredictionEndsWithTwoSaves) {
    const Scenario scenario = Load("fopdt-lt02.scenario", PIDTERM_SIM_SCENARIOS);
    const SessionBatchResult r =
        RunSession(scenario, ScenarioSessionSettings(scenario, SelfTuneGoal::NoOvershoot));
    ASSERT_EQ(r.summary.phase, SelfTunePhase::End) << r.summary.text;
    ASSERT_EQ(r.summary.tries.size(), 1u);
    EXPECT_TRUE(r.summary.tries[0].met) << r.summary.tries[0].miss << "\n" << r.summary.text;
    EXPECT_EQ(r.summary.savesMade, 2);
    EXPECT_EQ(r.phases.back(), SelfTunePhase::End);
    EXPECT_EQ(r.phases[r.phases.size() - 2], SelfTunePhase::Try);
}

// From rest, the fast oven with an 8-bit output answers the default step mostly inside the save's
// pause, and the few whole counts its integral moves by give its law's scale within some 7 %
// only. With Intl_Gain 4 that is finer than the field's step; at a tenth of the scale and
// Intl_Gain 40 (the same integral) it is not, and no estimate gives gains however long the step
// runs. The session ends once the answer has long settled, restoring the values before, instead
// of recording until the longest time passes.
TEST(SessionBatchTest, AStepThatTellsNoMoreEndsTheSessionLongBeforeTheLongestTime) {
    Scenario scenario = Load("fast-loop-pwm255.scenario", PIDTERM_SIM_SCENARIOS);
    scenario.law.scaleI /= 10;
    scenario.params.intlGain *= 10;
    scenario.plant.startDuty = RestingDuty(scenario.plant, scenario.params.setPoint);
    const SelfTuneSettings settings = ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
    const SessionBatchResult r = RunSession(scenario, settings);
    const SelfTuneSummary& s = r.summary;
    ASSERT_EQ(s.phase, SelfTunePhase::Aborted) << s.text;
    EXPECT_EQ(s.stop, SelfTuneStop::NoModel) << s.text;
    EXPECT_NE(s.text.find("recording longer would tell no more"), std::string::npos) << s.text;
    EXPECT_TRUE(s.restored);
    EXPECT_EQ(s.savesMade, 2);
    EXPECT_LT(s.endSeconds - s.startSeconds, 0.1 * settings.longestSeconds);
}

// The fast oven at an 8-bit output from rest: its integral's few whole counts give the law's scale
// within 3 to 7 %, and the Intl_Gain of 3 or 4 its rows ask for moves it further by a field's
// step. Gains within some 40 s of the step, where the strict bar gave none.
TEST(SessionBatchTest, AFastOvenWhoseIntegralScaleIsCoarseGetsGainsWhoseFieldIsCoarserStill) {
    Scenario scenario = Load("fopdt-t10-pwm255.scenario", PIDTERM_SIM_SCENARIOS);
    scenario.plant.startDuty = RestingDuty(scenario.plant, scenario.params.setPoint);
    const SessionBatchResult r =
        RunSession(scenario, ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5));
    const SelfTuneSummary& s = r.summary;
    ASSERT_EQ(s.phase, SelfTunePhase::End) << s.text;
    ASSERT_TRUE(s.analysis);
    EXPECT_GT(s.analysis->law.integral.scaleError, kMostLawScaleError);
    ASSERT_EQ(s.tries.size(), 1u) << s.text;
    EXPECT_TRUE(s.tries[0].met) << s.tries[0].miss;
    EXPECT_LT(s.gainsInForceSeconds - s.firstSaveSeconds, 60);
}

// The two-lag oven from rest, seed 9: its first try (a step down) overshoots 14.4 % against
// 10.1 % predicted; read again from that step, the oven's goal row is the same gains: they stay,
// with no second try of the same gains and its two saves.
TEST(SessionBatchTest, ARefineWhoseGoalRowIsTheGainsInForceKeepsThemWithoutASecondTry) {
    Scenario scenario = Load("two-lags.scenario", PIDTERM_SIM_SCENARIOS);
    scenario.plant.seed = 9;
    scenario.plant.startDuty = RestingDuty(scenario.plant, scenario.params.setPoint);
    const SessionBatchResult r =
        RunSession(scenario, ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5));
    const SelfTuneSummary& s = r.summary;
    ASSERT_EQ(s.phase, SelfTunePhase::End) << s.text;
    ASSERT_EQ(s.tries.size(), 1u) << s.text;
    EXPECT_FALSE(s.tries[0].met);
    EXPECT_EQ(s.savesMade, 2);
    EXPECT_NE(s.text.find("the goal's row of the oven read again is the gains in force"),
              std::string::npos)
        << s.text;
    EXPECT_EQ(s.lastAcknowledged[1], s.tries[0].propGain);
    EXPECT_EQ(s.lastAcknowledged[2], s.tries[0].intlGain);
    EXPECT_EQ(s.lastAcknowledged[0], "60");
}

TEST(SessionBatchTest, WithoutATryTheGoalsRowIsSavedAtTheWorkingTemperatureInTwoSaves) {
    const Scenario scenario = Load("fast-fopdt.scenario");
    SelfTuneSettings settings = ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
    settings.tryGains = false;
    const SessionBatchResult r = RunSession(scenario, settings);
    ASSERT_EQ(r.summary.phase, SelfTunePhase::End) << r.summary.text;
    EXPECT_TRUE(r.summary.tries.empty());
    const std::vector<RunEvent> saves = EventsOf(r.run.recording, RunEventKind::Save);
    ASSERT_EQ(saves.size(), 2u);
    const Suggestion& row = r.summary.analysis->suggestions.at(0);
    EXPECT_EQ(saves[1].read[0], "60");
    EXPECT_EQ(saves[1].read[1], row.propGain);
}

TEST(SessionBatchTest, AboveTheHighestAllowedItRestoresTheValuesBefore) {
    Scenario scenario = Load("fast-fopdt.scenario");
    // The room heats to 80 degrees after the step's save (at about 307 s): no output holds the
    // oven below the highest allowed, 72.
    ASSERT_EQ(ApplyScenarioSetting(scenario, "ambient_step", "330 80"), "");
    const SelfTuneSettings settings = ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
    const SessionBatchResult r = RunSession(scenario, settings);
    EXPECT_EQ(r.summary.stop, SelfTuneStop::TooHot) << r.summary.text;
    const std::vector<RunEvent> saves = EventsOf(r.run.recording, RunEventKind::Save);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.back().read, r.summary.before);
}

// The longest time leaves the try about 30 s of the 70 it wants (the oven rests at about 300 s,
// the try's save comes at about 370 s): the try is recorded as far as the time allows and ends
// the session with its gains at the working temperature, not cut off by the limit and restored.
TEST(SessionBatchTest, ATryTheLongestTimeCutsShortEndsWithItsGainsInsteadOfARestore) {
    const Scenario scenario = Load("fast-fopdt.scenario");
    SelfTuneSettings settings = ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
    settings.longestSeconds = 410;
    const SessionBatchResult r = RunSession(scenario, settings);
    const SelfTuneSummary& s = r.summary;
    ASSERT_EQ(s.phase, SelfTunePhase::End) << s.text;
    ASSERT_EQ(s.tries.size(), 1u) << s.text;
    EXPECT_TRUE(s.tries[0].cut);
    EXPECT_LT(s.tries[0].recordedFor, 60);
    EXPECT_LE(s.endSeconds - s.startSeconds, settings.longestSeconds);
    EXPECT_FALSE(s.restored);
    const std::vector<RunEvent> saves = EventsOf(r.run.recording, RunEventKind::Save);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.back().read[0], "60");
    EXPECT_EQ(saves.back().read[1], s.tries[0].propGain);
    EXPECT_EQ(saves.back().read[2], s.tries[0].intlGain);
    EXPECT_NE(s.text.find("The longest time left"), std::string::npos) << s.text;
}

// Holds each piece of work back for a number of the session's looks at it, as a worker thread
// would: the step's analyses, the try's prediction and the refine's.
class LateAnalyser final : public StepAnalyser {
public:
    explicit LateAnalyser(int looks) : m_looks(looks) {}
    int requests = 0;

    void Run(std::function<void()> work) override {
        ++requests;
        m_work = std::move(work);
        m_wait = m_looks;
    }
    bool Done() override {
        if (!m_work) return true;
        if (m_wait-- > 0) return false;
        std::exchange(m_work, nullptr)();
        return true;
    }

private:
    int m_looks;
    int m_wait = 0;
    std::function<void()> m_work;
};

// The try's save waits for its prediction, the refine's for its analysis: the session still
// tunes the oven, with no more saves than announced, and nothing is accepted twice meanwhile.
TEST(SessionBatchTest, WorkThatComesSamplesLaterStillTunesTheOven) {
    // This oven's first try misses (the wide step's from rest, seed 9: 7.1 % against 4.1 %
    // predicted): it refines, and tries again on a step up.
    {
        Scenario scenario = Load("wide-step.scenario", PIDTERM_SIM_SCENARIOS);
        scenario.plant.seed = 9;
        scenario.plant.startDuty = RestingDuty(scenario.plant, scenario.params.setPoint);
        const SelfTuneSettings settings =
            ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
        LateAnalyser late(25);  // 5 s
        SessionScript script;
        script.analyser = &late;
        int acceptedWhilePreparing = 0;
        int analysesGiven = 0;
        script.afterSample = [&](SelfTuneSession& s, double) {
            analysesGiven = s.AnalysesGiven();
            if (s.Phase() == SelfTunePhase::Suggest && s.Preparing() && s.Accept(s.GoalRow()))
                ++acceptedWhilePreparing;
        };
        const SessionBatchResult r = RunSession(scenario, settings, {}, script);
        EXPECT_EQ(r.summary.phase, SelfTunePhase::End) << r.summary.text;
        EXPECT_EQ(acceptedWhilePreparing, 0);
        EXPECT_GE(late.requests, 5);  // three estimates at least, the try, the refine
        EXPECT_LE(r.summary.savesMade, r.summary.savesAnnounced);
        EXPECT_EQ(EventsOf(r.run.recording, RunEventKind::Save).size(),
                  static_cast<std::size_t>(r.summary.savesMade));
        ASSERT_FALSE(r.summary.tries.empty());
        // The try's save comes after its prediction, a few seconds after the inline one's.
        EXPECT_GT(r.summary.tries[0].firstSample, 0u);
        ASSERT_EQ(r.summary.tries.size(), 2u) << r.summary.text;
        // The refine's rows replace the step's where a window reads them: it is told so.
        EXPECT_EQ(analysesGiven, 2);
        EXPECT_EQ(r.phases.end()[-2], SelfTunePhase::Refine);
        EXPECT_GT(r.summary.tries[1].firstSample, r.summary.tries[0].firstSample);
    }
}

TEST(WorkerStepAnalyserTest, GivesTheAnalysisOfItsOwnThreadOnceItIsDone) {
    const Scenario scenario = Load("fast-fopdt.scenario");
    SelfTuneSettings settings = ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
    settings.goOnWithGoalRow = false;
    std::optional<RunSamples> run;
    RunSession(scenario, settings, {}, {.afterSample = [&run](SelfTuneSession& s, double) {
                   if (s.Phase() == SelfTunePhase::Suggest && !run) run = s.Run();
               }});
    ASSERT_TRUE(run);
    WorkerStepAnalyser worker;
    EXPECT_TRUE(worker.Done());
    auto got = std::make_shared<std::optional<TuningAnalysis>>();
    worker.Run([got, run = *run] { *got = AnalyseStep(run, StepsOf(run).back(), {}); });
    bool done = false;
    for (int i = 0; i < 1000 && !done; ++i) {  // at most 10 s
        done = worker.Done();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(*got);
    EXPECT_TRUE((*got)->refusal.empty()) << (*got)->refusal;
    EXPECT_TRUE(worker.Done());
}

// One oven, the operator's choices and the link's faults.
class SessionScriptTest : public ::testing::Test {
protected:
    Scenario scenario = Load("fast-fopdt.scenario");
    SelfTuneSettings settings = [this] {
        SelfTuneSettings s = ScenarioSessionSettings(scenario, SelfTuneGoal::Overshoot5);
        s.goOnWithGoalRow = false;
        return s;
    }();

    SessionBatchResult Run(std::function<void(SelfTuneSession&, double)> act,
                           SessionScript script = {}) {
        script.afterSample = std::move(act);
        return RunSession(scenario, settings, {}, script);
    }
    std::vector<RunEvent> Saves(const SessionBatchResult& r) const {
        return EventsOf(r.run.recording, RunEventKind::Save);
    }
};

TEST_F(SessionScriptTest, DecliningTheSuggestionsRestoresTheValuesBefore) {
    const SessionBatchResult r = Run([](SelfTuneSession& s, double) {
        if (s.Phase() == SelfTunePhase::Suggest) s.Decline();
    });
    EXPECT_EQ(r.summary.phase, SelfTunePhase::Aborted);
    EXPECT_EQ(r.summary.stop, SelfTuneStop::Declined);
    const std::vector<RunEvent> saves = Saves(r);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves.back().read, r.summary.before);
}

TEST_F(SessionScriptTest, TheOperatorMayTakeAnotherRowThanTheGoals) {
    std::string rule;
    const SessionBatchResult r = Run([&rule](SelfTuneSession& s, double) {
        if (s.Phase() != SelfTunePhase::Suggest) return;
        ASSERT_GE(s.Analysis()->suggestions.size(), 2u);
        rule = s.Analysis()->suggestions[1].rule;
        EXPECT_TRUE(s.Accept(1));
    });
    ASSERT_FALSE(r.summary.tries.empty());
    EXPECT_EQ(r.summary.tries.front().rule, rule);
    EXPECT_EQ(Saves(r)[1].sent[2], r.summary.tries.front().propGain);  // PG, sent third
}

TEST_F(SessionScriptTest, StoppedDuringTheTryItRestoresTheValuesBefore) {
    const SessionBatchResult r = Run([](SelfTuneSession& s, double) {
        if (s.Phase() == SelfTunePhase::Suggest) s.Accept(s.GoalRow());
        if (s.Phase() == SelfTunePhase::Try) s.Stop(SelfTuneStop::Operator);
    });
    EXPECT_EQ(r.summary.phase, SelfTunePhase::Aborted);
    const std::vector<RunEvent> saves = Saves(r);
    ASSERT_EQ(saves.size(), 3u);
    EXPECT_EQ(saves.back().read, r.summary.before);
    EXPECT_TRUE(r.summary.restored);
}

// A row taken is predicted before its save: declined or stopped meanwhile, the values before
// are restored and the prediction that comes after saves nothing.
TEST_F(SessionScriptTest, EndedWhileTheRowTakenIsPredictedItRestoresAndTheTryIsNeverSaved) {
    struct Row {
        const char* name;
        bool decline;
    };
    for (const Row row : {Row{"declined", true}, Row{"stopped", false}}) {
        SCOPED_TRACE(row.name);
        LateAnalyser late(25);
        SessionScript script;
        script.analyser = &late;
        bool ended = false;
        const SessionBatchResult r = Run(
            [&](SelfTuneSession& s, double) {
                if (s.Phase() != SelfTunePhase::Suggest) return;
                if (!s.Preparing()) {
                    EXPECT_TRUE(s.Accept(s.GoalRow()));
                } else if (!ended) {
                    ended = true;
                    if (row.decline)
                        s.Decline();
                    else
                        s.Stop(SelfTuneStop::Operator);
                }
            },
            script);
        EXPECT_TRUE(ended);
        EXPECT_EQ(r.summary.phase, SelfTunePhase::Aborted);
        EXPECT_TRUE(r.summary.tries.empty());
        const std::vector<RunEvent> saves = Saves(r);
        ASSERT_EQ(saves.size(), 2u);  // the step and the restore
        EXPECT_EQ(saves.back().read, r.summary.before);
    }
}

TEST_F(SessionScriptTest, ALinkLostAtTheTrysSaveEndsItWithTheStepLastAcknowledged) {
    SessionScript script;
    script.loseLinkAtSave = 2;
    const SessionBatchResult r = Run(
        [](SelfTuneSession& s, double) {
            if (s.Phase() == SelfTunePhase::Suggest) s.Accept(s.GoalRow());
        },
        script);
    EXPECT_EQ(r.summary.stop, SelfTuneStop::LinkLost);
    EXPECT_EQ(r.summary.lastAcknowledged[0], "66");
    EXPECT_EQ(Saves(r).size(), 1u);
    EXPECT_EQ(EventsOf(r.run.recording, RunEventKind::LinkLost).size(), 1u);
}

TEST_F(SessionScriptTest, ARefusedValueEndsItWithNothingMoreSent) {
    SessionScript script;
    script.refuseAtSave = 1;
    const SessionBatchResult r = Run({}, script);
    EXPECT_EQ(r.summary.stop, SelfTuneStop::Refused);
    EXPECT_EQ(r.summary.savesMade, 1);
    EXPECT_TRUE(Saves(r).empty());
}

}  // namespace
}  // namespace pidterm
