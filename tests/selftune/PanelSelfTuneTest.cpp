// The tuning session's side of the live control panel: its saves made as the operator's, what it
// reports of them, and the samples and the lost link kept for the window to hand on.

#include "PanelSelfTune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../record/FakeRecordingServices.h"
#include "FakeRunClock.h"
#include "FakeRunRecorder.h"
#include "PanelRig.h"

namespace pidterm::test {
namespace {

class PanelSelfTuneRig : public testing::Test, public PanelRig {
protected:
    void Connect(bool keepLostLink = false) {
        MakePanel({.recorder = &recorder, .timeline = &timeline, .clock = &wall});
        if (keepLostLink) panel->SetLinkKeeping({true, std::chrono::seconds(600)});
        StartAndConnect();
        feed.emplace(PanelSelfTune::Services{
            *panel, *sampling, timeline,
            [this](ParamField field, const std::string& text) { view.fields[field] = text; }});
        feed->SetPending([this] { ++pendingCalls; });
        panel->SetWatcher(&*feed);
    }
    void TearDown() override {
        if (panel) panel->SetWatcher(nullptr);
    }

    FieldTexts StepTexts() const {
        FieldTexts texts = FieldTextsOf(*feed->InForce());
        texts[static_cast<std::size_t>(ParamField::T)] = "275";
        return texts;
    }
    std::vector<RunEventKind> Rows() const {
        std::vector<RunEventKind> kinds;
        for (const RunEvent& event : recorder.events)
            kinds.push_back(event.kind);
        return kinds;
    }
    int Written(const std::string& command) const {
        return static_cast<int>(std::count_if(
            log.events.begin(), log.events.end(),
            [&](const std::string& entry) { return entry.starts_with("write:" + command); }));
    }

    FakeRunClock clock{0.2};
    RunTimeline timeline{clock};
    FakeRunRecorder recorder{log};
    FakeRecordingClock wall;
    std::optional<PanelSelfTune> feed;
    int pendingCalls = 0;
};

TEST_F(PanelSelfTuneRig, TheValuesInForceAreTheRegulatorsLastRead) {
    Connect();
    ASSERT_TRUE(feed->InForce());
    EXPECT_EQ((*feed->InForce())[0], "250");
    EXPECT_EQ((*feed->InForce())[1], "11");
}

TEST_F(PanelSelfTuneRig, ASaveWhileSamplingIsStopSaveStartWithTheNineTextsSent) {
    Connect();
    sampling->Start();
    sampling->Tick();
    const SelfTunePanel::SaveOutcome outcome = feed->Save(StepTexts());
    EXPECT_EQ(outcome.kind, SelfTunePanel::SaveOutcome::Kind::Acknowledged);
    EXPECT_EQ(outcome.read[0], "275");  // read back, not what was sent
    EXPECT_EQ(outcome.read[1], "11");
    EXPECT_GT(outcome.setPointTaken, 0);
    EXPECT_EQ(Written("SET_T 275"), 1);
    EXPECT_EQ(Written("PG 11"), 1);
    const std::vector<RunEventKind> rows = Rows();
    const std::vector<RunEventKind> lastThree(rows.end() - 3, rows.end());
    EXPECT_EQ(lastThree, (std::vector<RunEventKind>{RunEventKind::Stop, RunEventKind::Save,
                                                    RunEventKind::Start}));
    EXPECT_TRUE(sampling->Sampling());
}

TEST_F(PanelSelfTuneRig, ASaveWhileStoppedLeavesSamplingStopped) {
    Connect();
    feed->Save(StepTexts());
    EXPECT_EQ(Rows().back(), RunEventKind::Save);
    EXPECT_FALSE(sampling->Sampling());
}

TEST_F(PanelSelfTuneRig, ASaveTheLostLinkCutsOffIsReportedAsLostAndTheNextSendsNothing) {
    Connect(true);
    sampling->Start();
    sampling->Tick();
    channel.onWrite = nullptr;  // the regulator falls silent
    EXPECT_EQ(feed->Save(StepTexts()).kind, SelfTunePanel::SaveOutcome::Kind::LinkLost);
    const int writes = Written("");
    EXPECT_EQ(feed->Save(StepTexts()).kind, SelfTunePanel::SaveOutcome::Kind::LinkLost);
    EXPECT_EQ(Written(""), writes);
}

// The session has ended at the loss; the panel's sampling is left as it was before the save:
// nothing started or recorded while the link is down, and it goes on once the link is back.
TEST_F(PanelSelfTuneRig, ASaveTheKeptLinkLostLeavesSamplingToGoOnWhenTheLinkIsBack) {
    Connect(true);
    sampling->Start();
    sampling->Tick();
    channel.onWrite = nullptr;  // the regulator falls silent
    ASSERT_EQ(feed->Save(StepTexts()).kind, SelfTunePanel::SaveOutcome::Kind::LinkLost);
    ASSERT_TRUE(panel->Keeper().IsLost());
    const std::vector<RunEventKind> rows = Rows();
    const auto stop = std::find(rows.rbegin(), rows.rend(), RunEventKind::Stop);
    ASSERT_NE(stop, rows.rend());
    EXPECT_EQ(std::count(rows.rbegin(), stop, RunEventKind::Start), 0);
    sampling->Tick();  // a tick still due: nothing is asked of the closed port
    const std::size_t samples = recorder.samples.size();

    regulator.AttachTo(channel);
    wall.Advance(std::chrono::milliseconds(12'000));
    panel->RetryLink();
    ASSERT_FALSE(panel->Keeper().IsLost());
    ASSERT_GE(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[recorder.events.size() - 2].kind, RunEventKind::Reconnected);
    EXPECT_EQ(recorder.events.back().kind, RunEventKind::Start);
    const std::vector<RunEventKind> after = Rows();
    EXPECT_EQ(std::count(after.begin(), after.end(), RunEventKind::Start),
              std::count(rows.begin(), rows.end(), RunEventKind::Start) + 1);
    EXPECT_TRUE(sampling->Sampling());
    sampling->Tick();
    EXPECT_EQ(recorder.samples.size(), samples + 1);
    // STOP now stops it, with its row.
    sampling->Stop();
    EXPECT_EQ(recorder.events.back().kind, RunEventKind::Stop);
}

TEST_F(PanelSelfTuneRig, EachSampleIsAnnouncedForTheWindowToHandOn) {
    Connect();
    sampling->Start();
    regulator.lastSample = "21 8 1 2 3 ";
    sampling->Tick();
    sampling->Tick();
    EXPECT_EQ(pendingCalls, 2);
}

TEST_F(PanelSelfTuneRig, APhaseIsReportedAsASessionRowThroughThePanel) {
    Connect();
    sampling->Start();
    sampling->Tick();
    feed->Mark(SelfTunePhase::Step, "SET_T 275");
    ASSERT_EQ(Rows().back(), RunEventKind::Session);
    EXPECT_EQ(recorder.events.back().phase, "STEP");
    EXPECT_EQ(recorder.events.back().detail, "SET_T 275");
    ASSERT_FALSE(timeline.Markers().empty());
    EXPECT_EQ(timeline.Markers().back().label, "Session: STEP");
}

TEST_F(PanelSelfTuneRig, DeliverHandsTheSessionTheSamplesInOrderThenDiscardDropsThem) {
    regulator.params[ParamField::T] = "200";
    Connect();
    SelfTuneSession session(DefaultSelfTuneSettings(200, 0), *feed);
    session.Begin(*feed->InForce(), feed->Now());
    ASSERT_FALSE(session.Over());
    sampling->Start();
    for (const char* reading : {"199 0 1 2 3 ", "200 0 1 2 3 ", "201 0 1 2 3 "}) {
        regulator.lastSample = reading;
        sampling->Tick();
    }
    feed->Deliver(session);
    ASSERT_EQ(session.Run().Size(), 3u);
    EXPECT_EQ(session.Run().temperature, (std::vector<double>{199, 200, 201}));
    EXPECT_LT(session.Run().seconds[0], session.Run().seconds[1]);
    sampling->Tick();
    feed->Discard();
    feed->Deliver(session);
    EXPECT_EQ(session.Run().Size(), 3u);
}

TEST_F(PanelSelfTuneRig, WithoutAWindowToTellNoSampleIsKept) {
    regulator.params[ParamField::T] = "200";
    Connect();
    feed->SetPending({});
    SelfTuneSession session(DefaultSelfTuneSettings(200, 0), *feed);
    session.Begin(*feed->InForce(), feed->Now());
    sampling->Start();
    for (const char* reading : {"199 0 0 0 0 ", "201 0 0 0 0 "}) {
        regulator.lastSample = reading;
        sampling->Tick();
    }
    feed->Deliver(session);
    EXPECT_EQ(session.Run().Size(), 0u);
    EXPECT_DOUBLE_EQ(feed->NoiseBand(), 1.0);  // the defaults' noise is judged all the same
}

// With reconnecting chosen the run is kept, but the session is over: it never resumes.
TEST_F(PanelSelfTuneRig, ALostLinkEndsTheSessionAtTheNextDeliver) {
    regulator.params[ParamField::T] = "200";
    Connect(true);
    SelfTuneSession session(DefaultSelfTuneSettings(200, 0), *feed);
    session.Begin(*feed->InForce(), feed->Now());
    ASSERT_FALSE(session.Over());
    sampling->Start();
    sampling->Tick();
    channel.onWrite = nullptr;  // the regulator falls silent
    sampling->Tick();
    const int announced = pendingCalls;
    feed->Deliver(session);
    EXPECT_GE(announced, 2);
    EXPECT_EQ(session.Phase(), SelfTunePhase::Aborted);
    EXPECT_EQ(session.Summary().stop, SelfTuneStop::LinkLost);
}

TEST_F(PanelSelfTuneRig, TheNoiseBandIsHalfTheSpreadOfTheNewestReadings) {
    Connect();
    EXPECT_EQ(feed->NoiseBand(), 0);
    sampling->Start();
    // Readings of 30, 31 and 32 degrees, then many of 40: the old ones leave the window.
    for (const char* reading : {"30 0 0 0 0 ", "31 0 0 0 0 ", "32 0 0 0 0 "}) {
        regulator.lastSample = reading;
        sampling->Tick();
    }
    EXPECT_DOUBLE_EQ(feed->NoiseBand(), 1.0);
    regulator.lastSample = "40 0 0 0 0 ";
    for (std::size_t i = 0; i < PanelSelfTune::kNoiseSamples; ++i)
        sampling->Tick();
    EXPECT_DOUBLE_EQ(feed->NoiseBand(), 0.0);
}

// A whole session on the panel: the window's queued call after each tick hands the samples on,
// and the session saves through the operator's path between samples.
class LiveSession : public PanelSelfTuneRig {
protected:
    void SetUp() override {
        regulator.params[ParamField::T] = "60";
        regulator.params[ParamField::PG] = "42";
        Connect();
        SelfTuneSettings s;
        s.working = 60;
        s.step = 6;
        s.highest = 72;
        session.emplace(s, *feed);
        sampling->Start();
        session->Begin(*feed->InForce(), feed->Now());
    }

    // Ticks with the regulator answering `reading` (whole degrees), each handed on after it.
    void Ticks(int count, int reading) {
        regulator.lastSample = std::to_string(reading) + " 0 0 0 0 ";
        for (int i = 0; i < count; ++i) {
            sampling->Tick();
            feed->Deliver(*session);
        }
    }

    std::optional<SelfTuneSession> session;
};

TEST_F(LiveSession, SavesTheStepThroughTheOperatorsPathBetweenSamples) {
    Ticks(550, 60);  // 110 s at rest: not yet the window
    EXPECT_EQ(Written("SET_T"), 0);
    Ticks(100, 60);
    ASSERT_EQ(session->Phase(), SelfTunePhase::Step);
    EXPECT_EQ(Written("SET_T 66"), 1);
    EXPECT_EQ(Written("PG 42"), 1);  // the gains in force, as the regulator reported them
    EXPECT_EQ(regulator.params[ParamField::T], "66");
    EXPECT_TRUE(sampling->Sampling());
    const std::vector<RunEventKind> rows = Rows();
    EXPECT_EQ(std::vector<RunEventKind>(rows.end() - 4, rows.end()),
              (std::vector{RunEventKind::Stop, RunEventKind::Save, RunEventKind::Start,
                           RunEventKind::Session}));
    EXPECT_EQ(recorder.events.back().phase, "STEP");
    EXPECT_EQ(timeline.Markers().back().label, "Session: STEP");
}

TEST_F(LiveSession, StoppedItRestoresTheValuesBeforeWithOneMoreSave) {
    Ticks(650, 60);
    ASSERT_EQ(session->Phase(), SelfTunePhase::Step);
    Ticks(10, 62);
    session->Stop(SelfTuneStop::WindowClosed);
    EXPECT_EQ(Written("SET_T 60"), 1);
    EXPECT_EQ(regulator.params[ParamField::T], "60");
    EXPECT_EQ(session->Summary().savesMade, 2);
    EXPECT_TRUE(session->Summary().restored);
}

TEST_F(LiveSession, ALostLinkEndsTheSessionAtTheNextDeliverAndNothingMoreIsSent) {
    Ticks(650, 60);
    ASSERT_EQ(session->Phase(), SelfTunePhase::Step);
    feed->EventReported(RunEvent::Plain(RunEventKind::LinkLost));
    feed->Deliver(*session);
    EXPECT_EQ(session->Summary().stop, SelfTuneStop::LinkLost);
    session->Stop(SelfTuneStop::Operator);
    EXPECT_EQ(Written("SET_T"), 1);  // the step's alone
}

}  // namespace
}  // namespace pidterm::test
