// The tuning session's side of the live control panel: its saves made as the operator's, what it
// reports of them, and the samples and the lost link kept for the window to hand on.

#include "PanelSelfTune.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "../record/FakeRecordingServices.h"
#include "FakeRunClock.h"
#include "FakeRunRecorder.h"
#include "PanelRig.h"

namespace pidterm::test {
namespace {

class PanelSession : public testing::Test, public PanelRig {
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

TEST_F(PanelSession, TheValuesInForceAreTheRegulatorsLastRead) {
    Connect();
    ASSERT_TRUE(feed->InForce());
    EXPECT_EQ((*feed->InForce())[0], "250");
    EXPECT_EQ((*feed->InForce())[1], "11");
}

TEST_F(PanelSession, ASaveWhileSamplingIsStopSaveStartWithTheNineTextsSent) {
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

TEST_F(PanelSession, ASaveWhileStoppedLeavesSamplingStopped) {
    Connect();
    feed->Save(StepTexts());
    EXPECT_EQ(Rows().back(), RunEventKind::Save);
    EXPECT_FALSE(sampling->Sampling());
}

TEST_F(PanelSession, ASaveTheLostLinkCutsOffIsReportedAsLostAndTheNextSendsNothing) {
    Connect(true);
    sampling->Start();
    sampling->Tick();
    channel.onWrite = nullptr;  // the regulator falls silent
    EXPECT_EQ(feed->Save(StepTexts()).kind, SelfTunePanel::SaveOutcome::Kind::LinkLost);
    const int writes = Written("");
    EXPECT_EQ(feed->Save(StepTexts()).kind, SelfTunePanel::SaveOutcome::Kind::LinkLost);
    EXPECT_EQ(Written(""), writes);
}

TEST_F(PanelSession, EachSampleIsAnnouncedForTheWindowToHandOn) {
    Connect();
    sampling->Start();
    regulator.lastSample = "21 8 1 2 3 ";
    sampling->Tick();
    sampling->Tick();
    EXPECT_EQ(pendingCalls, 2);
}

TEST_F(PanelSession, APhaseIsReportedAsASessionRowThroughThePanel) {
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

TEST_F(PanelSession, DeliverHandsTheSessionTheSamplesInOrderThenDiscardDropsThem) {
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

TEST_F(PanelSession, WithoutAWindowToTellNoSampleIsKept) {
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
TEST_F(PanelSession, ALostLinkEndsTheSessionAtTheNextDeliver) {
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

TEST_F(PanelSession, TheNoiseBandIsHalfTheSpreadOfTheNewestReadings) {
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

}  // namespace
}  // namespace pidterm::test
