/*
 * Drives a whole session against a fake panel and checks what it saves, in which phase it ends and
 * what its summary says. Samples go in at 0.2 s intervals. Once the oven has rested long enough
 * the session calls the panel's Save with the step, and the fake answers at once with the outcome
 * the test has listed. Most tests then break off, by heat, time, the operator or the link, and
 * count the saves, because an ended session must send nothing more. The samples and the panel
 * share one clock, so a save is stamped with the time of the sample that caused it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SelfTuneSession.h"

namespace pidterm {
namespace {

// The set point must equal the working temperature in Settings(), or the session would refuse to
// begin. These are also the texts a restore has to send back.
const ParamsRead kBefore = {"60", "42", "2", "10", "1000", "600", "100", "30", "1000", "4"};

/// The panel as the session sees it: every save acknowledged (read back as sent) unless told
/// otherwise, every SESSION row kept.
class FakePanel final : public SelfTunePanel {
public:
    std::vector<FieldTexts> saves;
    std::vector<SelfTunePhase> marks;
    /// The outcome of save n (0 for the first); acknowledged when not listed.
    std::vector<SaveOutcome::Kind> outcomes;
    double now = 0;

    SaveOutcome Save(const FieldTexts& texts) override {
        // Taken before the save is added, so it is this save's own index into `outcomes`. Refused
        // and lost saves are kept too: `saves` counts what was attempted, not what was
        // acknowledged.
        const std::size_t n = saves.size();
        saves.push_back(texts);
        const SaveOutcome::Kind kind =
            n < outcomes.size() ? outcomes[n] : SaveOutcome::Kind::Acknowledged;
        ParamsRead read;
        for (std::size_t i = 0; i < texts.size(); ++i)
            read[i] = texts[i];
        // The last text is fixed here instead of taken from what was sent, and matches the one in
        // kBefore. Without an acknowledgement the values read stay empty.
        read[9] = "4";
        return {kind, kind == SaveOutcome::Kind::Acknowledged ? read : ParamsRead{}, now};
    }
    void Mark(SelfTunePhase phase, const std::string&) override { marks.push_back(phase); }
};

SelfTuneSettings Settings() {
    SelfTuneSettings s;
    s.working = 60;
    s.step = 6;
    s.highest = 72;
    s.longestSeconds = 3600;
    return s;
}

/// A session on the fake panel, fed samples every 0.2 s on the samples' clock.
struct Rig {
    // Declared before the session, which is handed this panel when it is built: members are
    // initialised in the order of their declaration.
    FakePanel panel;
    SelfTuneSession session{Settings(), panel};
    double t = 0;

    void Feed(double seconds, double temperature) {
        // The clock runs on from one call to the next, so consecutive feeds join into one run
        // without a gap.
        for (const double end = t + seconds; t < end; t += 0.2) {
            // Set before the sample goes in, because the session may save from within Sample and
            // the panel then stamps that save.
            panel.now = t;
            session.Sample({t, temperature, 0, 0, 0});
        }
    }
    // At rest for the steadiness window and a little more: the step is saved.
    void RestThenStep() {
        session.Begin(kBefore, 0);
        Feed(125, 60);
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_EQ(session.Phase(), SelfTunePhase::Step);
    }
    bool RestoredBefore() const {
        // The emptiness check comes first because back() on an empty vector is undefined.
        return !panel.saves.empty() && panel.saves.back() == FieldTextsOf(kBefore);
    }
};

class SelfTuneSessionTest : public ::testing::Test, public Rig {};

TEST_F(SelfTuneSessionTest, WaitsAtRestThenSavesTheStepAloneWithTheGainsInForce) {
    session.Begin(kBefore, 0);
    // 100 s of rest is short of the 120 s window, so nothing may be saved yet. The 25 s that
    // follow carry it past.
    Feed(100, 60);
    EXPECT_EQ(session.Phase(), SelfTunePhase::AtRest);
    EXPECT_TRUE(panel.saves.empty());
    Feed(25, 60);
    ASSERT_EQ(panel.saves.size(), 1u);
    FieldTexts step = FieldTextsOf(kBefore);
    step[0] = "66";
    EXPECT_EQ(panel.saves[0], step);
    EXPECT_EQ(panel.marks, (std::vector{SelfTunePhase::AtRest, SelfTunePhase::Step}));
}

TEST_F(SelfTuneSessionTest, DoesNotStepWhileTheOvenIsStillWarmingUp) {
    session.Begin(kBefore, 0);
    for (int k = 0; k < 1500; ++k) {  // 300 s climbing a degree a minute towards 60
        // Feed holds one temperature, so the climb is fed by hand. It gains 2 degrees in each 120
        // s, far beyond the 0.3 allowed, although it ends close to 60.
        t = k * 0.2;
        session.Sample({t, 55 + t / 60, 0, 0, 0});
    }
    EXPECT_EQ(session.Phase(), SelfTunePhase::AtRest);
    EXPECT_TRUE(panel.saves.empty());
    EXPECT_GT(session.Rest().drift, session.Rest().driftLimit);
}

TEST_F(SelfTuneSessionTest, EachAbortDuringTheStepRestoresTheValuesBeforeWithOneSave) {
    struct Row {
        const char* what;
        std::function<void(Rig&)> act;
        SelfTuneStop stop;
    };
    // 0.6 s at 72.5 gives at least the two readings above 72 that it takes to stop. The time limit
    // is reached through Tick alone, with no sample arriving.
    const Row rows[] = {
        {"two readings above the highest", [](Rig& f) { f.Feed(0.6, 72.5); }, SelfTuneStop::TooHot},
        {"the longest time", [](Rig& f) { f.session.Tick(3600.5); }, SelfTuneStop::TimeUp},
        {"Stop the session", [](Rig& f) { f.session.Stop(SelfTuneStop::Operator); },
         SelfTuneStop::Operator},
        {"the window closed", [](Rig& f) { f.session.Stop(SelfTuneStop::WindowClosed); },
         SelfTuneStop::WindowClosed},
        {"EXIT", [](Rig& f) { f.session.Stop(SelfTuneStop::Exit); }, SelfTuneStop::Exit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An ended session does not start again, so each row gets a rig of its own.
        Rig f;
        f.RestThenStep();
        f.Feed(2, 63);
        row.act(f);
        EXPECT_EQ(f.session.Phase(), SelfTunePhase::Aborted);
        EXPECT_EQ(f.session.Summary().stop, row.stop);
        // The step and the restore, and no save in between.
        EXPECT_EQ(f.panel.saves.size(), 2u);
        EXPECT_TRUE(f.RestoredBefore());
        EXPECT_TRUE(f.session.Summary().restored);
        EXPECT_NE(f.session.Summary().text.find("restored"), std::string::npos);
        EXPECT_EQ(f.panel.marks.back(), SelfTunePhase::Aborted);
        // Over: nothing more is sent, whatever comes.
        f.session.Stop(SelfTuneStop::Operator);
        f.Feed(1, 80);
        EXPECT_EQ(f.panel.saves.size(), 2u);
    }
}

TEST_F(SelfTuneSessionTest, OneSpikingReadingAboveTheHighestDoesNotStopIt) {
    RestThenStep();
    Feed(1, 63);
    // This feeds a single sample, and the 63 after it keeps the high readings from being two in a
    // row.
    Feed(0.2, 75);
    Feed(1, 63);
    EXPECT_EQ(session.Phase(), SelfTunePhase::Step);
}

TEST_F(SelfTuneSessionTest, ALostLinkEndsItWithNothingSentAndSaysWhatWasLastAcknowledged) {
    RestThenStep();
    session.LinkLost(t);
    EXPECT_EQ(session.Phase(), SelfTunePhase::Aborted);
    EXPECT_EQ(session.Summary().stop, SelfTuneStop::LinkLost);
    EXPECT_EQ(session.Summary().lastAcknowledged[0], "66");
    EXPECT_NE(session.Summary().text.find("Last acknowledged: SET_T 66"), std::string::npos);
    // The link back (reconnect on): the session does not resume, and a stop sends nothing.
    Feed(5, 66);
    session.Stop(SelfTuneStop::Operator);
    // Still the step alone: with the link gone no restore can be sent, so the summary has to tell
    // what the regulator was last known to hold.
    EXPECT_EQ(panel.saves.size(), 1u);
    EXPECT_FALSE(session.Summary().restored);
}

TEST_F(SelfTuneSessionTest, ALinkLostDuringTheRestoreEndsItUnrestored) {
    // The first outcome is for the step, the second for the restore that the stop sets off.
    panel.outcomes = {SelfTunePanel::SaveOutcome::Kind::Acknowledged,
                      SelfTunePanel::SaveOutcome::Kind::LinkLost};
    RestThenStep();
    session.Stop(SelfTuneStop::Operator);
    EXPECT_EQ(session.Phase(), SelfTunePhase::Aborted);
    // The lost link replaces the operator's stop as the reason, since it is why the values before
    // are not back in force.
    EXPECT_EQ(session.Summary().stop, SelfTuneStop::LinkLost);
    EXPECT_FALSE(session.Summary().restored);
    EXPECT_EQ(session.Summary().lastAcknowledged[0], "66");
    EXPECT_EQ(panel.saves.size(), 2u);
}

TEST_F(SelfTuneSessionTest, ARefusedValueEndsItWithNothingMoreSent) {
    panel.outcomes = {SelfTunePanel::SaveOutcome::Kind::Refused};
    session.Begin(kBefore, 0);
    Feed(125, 60);
    EXPECT_EQ(session.Phase(), SelfTunePhase::Aborted);
    EXPECT_EQ(session.Summary().stop, SelfTuneStop::Refused);
    Feed(5, 60);
    // The refused save is not repeated, and no restore follows it.
    EXPECT_EQ(panel.saves.size(), 1u);
}

TEST_F(SelfTuneSessionTest, StoppedAtRestItHasNothingToRestore) {
    session.Begin(kBefore, 0);
    // Too short for the window, so the step has not been sent when the stop comes.
    Feed(30, 60);
    session.Stop(SelfTuneStop::Operator);
    EXPECT_EQ(session.Phase(), SelfTunePhase::Aborted);
    EXPECT_TRUE(panel.saves.empty());
    EXPECT_NE(session.Summary().text.find("Nothing had been saved"), std::string::npos);
}

TEST_F(SelfTuneSessionTest, SettingsItCannotRunWithEndItBeforeAnythingIsSent) {
    SelfTuneSettings s = Settings();
    s.highest = 66;  // the step's set point would reach it
    FakePanel other;
    SelfTuneSession refused(s, other);
    refused.Begin(kBefore, 0);
    EXPECT_EQ(refused.Phase(), SelfTunePhase::Aborted);
    // 200 s at rest would be enough to set off the step if the session were still waiting for it.
    for (int k = 0; k < 1000; ++k)
        refused.Sample({k * 0.2, 60, 0, 0, 0});
    EXPECT_TRUE(other.saves.empty());
}

TEST_F(SelfTuneSessionTest, DeclineAndAcceptMeanNothingOutsideTheSuggestions) {
    RestThenStep();
    std::string why;
    // Before there are suggestions a row index has nothing to refer to, so the call must fail
    // without a save and leave the step running.
    EXPECT_FALSE(session.Accept(0, &why));
    session.Decline();
    EXPECT_EQ(session.Phase(), SelfTunePhase::Step);
    EXPECT_EQ(panel.saves.size(), 1u);
}

}  // namespace
}  // namespace pidterm
