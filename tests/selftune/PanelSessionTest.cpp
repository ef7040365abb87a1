// The session on the live panel: the control panel's logic against the fake regulator, the
// session told of each sample through PanelSession and saving through the operator's path.

#include "PanelSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "FakeRunClock.h"
#include "FakeRunRecorder.h"
#include "PanelRig.h"

namespace pidterm::test {
namespace {

// Runs a whole tuning session against a fake regulator and checks what reaches the channel, the
// recorder and the timeline. SetUp connects the panel, places a PanelSession between it and the
// session, attaches the two and begins; the tests then move time on through Ticks, one sample and
// one pump at a time. The order in SetUp matters: the PanelSession must exist before the panel
// watches it and before the session is built on it, and the session is attached before sampling
// starts.
class LiveSession : public testing::Test, public PanelRig {
protected:
    void SetUp() override {
        // Set before connecting, so that the session begins from 60 and 42 and has 60 to go back
        // to.
        regulator.params[ParamField::T] = "60";
        regulator.params[ParamField::PG] = "42";
        MakePanel({.recorder = &recorder, .timeline = &timeline});
        StartAndConnect();
        live.emplace(PanelSession::Services{
            *panel, *sampling, timeline,
            [this](ParamField field, const std::string& text) { view.fields[field] = text; }});
        panel->SetWatcher(&*live);
        SelfTuneSettings s;
        s.working = 60;
        // The step goes to 60 + 6 = 66, which stays under the highest of 72.
        s.step = 6;
        s.highest = 72;
        session.emplace(s, *live);
        live->Attach(&*session);
        sampling->Start();
        session->Begin(live->InForce(), live->Now());
    }
    // The panel belongs to a base class and so outlives `live`; without this it would keep a
    // pointer to a destroyed watcher.
    void TearDown() override { panel->SetWatcher(nullptr); }

    // Ticks with the regulator answering `reading` (whole degrees), the session pumped after
    // each as the window's queued call would.
    void Ticks(int count, int reading) {
        regulator.lastSample = std::to_string(reading) + " 0 0 0 0 ";
        for (int i = 0; i < count; ++i) {
            sampling->Tick();
            live->Pump();
        }
    }
    int Written(const std::string& command) const {
        // Matches by prefix: "SET_T" counts every set point written, "SET_T 66" just that one.
        return static_cast<int>(std::count_if(
            log.events.begin(), log.events.end(),
            [&](const std::string& entry) { return entry.starts_with("write:" + command); }));
    }
    std::vector<RunEventKind> LastKinds(std::size_t n) const {
        std::vector<RunEventKind> kinds;
        for (const RunEvent& event : recorder.events)
            kinds.push_back(event.kind);
        // With fewer than `n` events the result is all of them, rather than a range starting
        // before the first.
        return {kinds.end() - static_cast<std::ptrdiff_t>(std::min(n, kinds.size())), kinds.end()};
    }

    FakeRunClock clock{0.2};
    RunTimeline timeline{clock};
    FakeRunRecorder recorder{log};
    // Declared before the session that refers to it, as members are destroyed in reverse order.
    std::optional<PanelSession> live;
    std::optional<SelfTuneSession> session;
};

TEST_F(LiveSession, SavesTheStepThroughTheOperatorsPathBetweenSamples) {
    Ticks(550, 60);  // 110 s at rest: not yet the window
    EXPECT_EQ(Written("SET_T"), 0);
    // Now 650 ticks of 0.2 s, 130 s at rest: the step falls between 110 s and here.
    Ticks(100, 60);
    ASSERT_EQ(session->Phase(), SelfTunePhase::Step);
    EXPECT_EQ(Written("SET_T 66"), 1);
    EXPECT_EQ(Written("PG 42"), 1);  // the gains in force, as the regulator reported them
    EXPECT_EQ(regulator.params[ParamField::T], "66");
    EXPECT_TRUE(live->Sampling());
    EXPECT_EQ(LastKinds(4), (std::vector{RunEventKind::Stop, RunEventKind::Save,
                                         RunEventKind::Start, RunEventKind::Session}));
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
    // The step's save and the restoring one.
    EXPECT_EQ(session->Summary().savesMade, 2);
    EXPECT_TRUE(session->Summary().restored);
}

TEST_F(LiveSession, ALostLinkEndsTheSessionAtTheNextPump) {
    Ticks(650, 60);
    ASSERT_EQ(session->Phase(), SelfTunePhase::Step);
    // Told to the watcher directly, with the fake regulator still able to answer, so the count
    // below shows that the session itself holds back.
    live->EventReported(RunEvent::Plain(RunEventKind::LinkLost));
    live->Pump();
    EXPECT_EQ(session->Summary().stop, SelfTuneStop::LinkLost);
    session->Stop(SelfTuneStop::Operator);
    EXPECT_EQ(Written("SET_T"), 1);  // the step's alone
}

}  // namespace
}  // namespace pidterm::test
