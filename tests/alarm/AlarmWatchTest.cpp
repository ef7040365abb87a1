// The alarms of a live run: the control panel's logic against the fake regulator, the watch told
// of each sample and event, its changes recorded and shown, and the one action on the regulator.

#include "AlarmWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../record/FakeRecordingServices.h"
#include "FakeRunClock.h"
#include "FakeRunRecorder.h"
#include "PanelRig.h"

namespace pidterm::test {
namespace {

// Stands in for the screen: `shown` is replaced by each new list, while `alerts` and `safeDue` add
// up over the test.
class FakeDisplay final : public AlarmDisplay {
public:
    std::vector<ShownAlarm> shown;
    std::vector<ShownAlarm> alerts;
    int safeDue = 0;

    void ShowAlarms(const std::vector<ShownAlarm>& alarms) override { shown = alarms; }
    void Alert(const ShownAlarm& alarm, bool) override { alerts.push_back(alarm); }
    void SafeSetPointDue() override { ++safeDue; }
};

class LiveAlarms : public testing::Test, public PanelRig {
protected:
    // The order matters: the watch is built on the panel, so the panel comes first, and it is set
    // as watcher before the connection so that it can be told of that too.
    void Connect(const AlarmSettings& settings) {
        // A set point other than the safe 40, so that a test can see it change.
        regulator.params[ParamField::T] = "200";
        MakePanel({.recorder = &recorder, .timeline = &timeline});
        watch.emplace(AlarmWatch::Services{*panel, timeline, &recorder, wall, display}, settings);
        panel->SetWatcher(&*watch);
        StartAndConnect();
    }

    // Ticks with the regulator answering `reading` (whole degrees).
    void Ticks(int count, int reading) {
        // The reading is the first field and the other four are zero. Each of the ticks below gets
        // this same answer.
        regulator.lastSample = std::to_string(reading) + " 0 0 0 0 ";
        for (int i = 0; i < count; ++i)
            sampling->Tick();
    }

    // Matches by prefix: SET_T counts writes of any set point, SET_T 40 only those that begin with
    // that value.
    int Written(const std::string& command) const {
        return static_cast<int>(std::count_if(
            log.events.begin(), log.events.end(),
            [&](const std::string& entry) { return entry.starts_with("write:" + command); }));
    }
    // Joins each alarm event into one string, such as ABOVE RAISED 260, leaving out the run's
    // other events.
    std::vector<std::string> Alarms() const {
        std::vector<std::string> rows;
        for (const RunEvent& event : recorder.events)
            if (event.kind == RunEventKind::Alarm)
                rows.push_back(event.alarm + " " + event.change + " " + event.value);
        return rows;
    }
    int Saves() const {
        return static_cast<int>(
            std::count_if(recorder.events.begin(), recorder.events.end(),
                          [](const RunEvent& event) { return event.kind == RunEventKind::Save; }));
    }

    // Declaration order counts: the timeline is built on the clock, and the watch, declared last,
    // is destroyed before the display, recorder and timeline it was given.
    FakeRunClock clock{0.2};
    RunTimeline timeline{clock};
    FakeRunRecorder recorder{log};
    FakeRecordingClock wall;
    FakeDisplay display;
    // Empty until Connect, since the panel it needs does not exist before that.
    std::optional<AlarmWatch> watch;
};

AlarmSettings AboveWithSafeSetPoint(bool safe) {
    AlarmSettings settings;
    settings.above = {true, 250};
    settings.safeSetPoint = {safe, 40};
    return settings;
}

TEST_F(LiveAlarms, ARaisedAlarmIsRecordedShownAndAnnounced) {
    Connect(AboveWithSafeSetPoint(false));
    sampling->Start();
    Ticks(5, 240);
    Ticks(5, 260);
    // Five samples above the limit give one row, not five.
    ASSERT_EQ(Alarms(), (std::vector<std::string>{"ABOVE RAISED 260"}));
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown[0].level, AlarmLevel::Active);
    EXPECT_EQ(display.shown[0].text, "Temperature above 250 \u00B0C since 14:05:09 (260)");
    EXPECT_EQ(display.alerts.size(), 1u);
    EXPECT_EQ(timeline.Markers().back().label, "alarm: above 260");

    watch->Acknowledge();
    EXPECT_EQ(display.shown[0].level, AlarmLevel::Acknowledged);
    // Already acknowledged, so falling back removes the alarm from the display at once instead of
    // leaving it latched.
    Ticks(5, 240);
    EXPECT_TRUE(display.shown.empty());
    EXPECT_EQ(Alarms(), (std::vector<std::string>{"ABOVE RAISED 260", "ABOVE ACKNOWLEDGED 260",
                                                  "ABOVE CLEARED 240"}));
    EXPECT_EQ(display.safeDue, 0);
    EXPECT_EQ(Written("SET_T"), 0);
}

// The work is split in two. A sample that raises the alarm only reports through SafeSetPointDue;
// the later TakeSafeSetPoint call, made outside the sample, stops sampling, saves and starts
// again.
TEST_F(LiveAlarms, TheSafeSetPointIsSavedOncePerAlarmThroughTheOperatorsPath) {
    Connect(AboveWithSafeSetPoint(true));
    sampling->Start();
    Ticks(5, 260);
    ASSERT_EQ(display.safeDue, 1);
    EXPECT_EQ(Written("SET_T"), 0);  // never from inside the sample
    // The callback puts the safe value into the view's field, as if the operator had typed it.
    watch->TakeSafeSetPoint(*sampling, [this](ParamField field, const std::string& text) {
        view.fields[field] = text;
    });
    EXPECT_EQ(Written("SET_T 40"), 1);
    EXPECT_EQ(Written("PG 11"), 1);  // the values the regulator reported, not what was typed
    EXPECT_EQ(Saves(), 1);
    EXPECT_EQ(regulator.params[ParamField::T], "40");
    // Sampling went on, and the alarm still raised asks for nothing more.
    Ticks(20, 259);
    // Asked again while the same alarm is still raised, it must neither write nor save a second
    // time.
    watch->TakeSafeSetPoint(*sampling, [](ParamField, const std::string&) {});
    EXPECT_EQ(Written("SET_T"), 1);
    EXPECT_EQ(Saves(), 1);
    std::vector<RunEventKind> kinds;
    for (const RunEvent& event : recorder.events)
        if (event.kind != RunEventKind::Alarm) kinds.push_back(event.kind);
    // With the alarm rows left out, the run must end in a stop, one save and a restart, which
    // shows that sampling was resumed.
    const std::vector<RunEventKind> lastThree(kinds.end() - 3, kinds.end());
    EXPECT_EQ(lastThree, (std::vector<RunEventKind>{RunEventKind::Stop, RunEventKind::Save,
                                                    RunEventKind::Start}));
}

TEST_F(LiveAlarms, NoSafeSetPointUnlessChosen) {
    Connect(AboveWithSafeSetPoint(false));
    sampling->Start();
    Ticks(5, 260);
    // Calling it with the option off must do nothing, even with the alarm raised.
    watch->TakeSafeSetPoint(*sampling, [](ParamField, const std::string&) {});
    EXPECT_EQ(Written("SET_T"), 0);
    EXPECT_EQ(Saves(), 0);
}

TEST_F(LiveAlarms, ASilentLinkRaisesNoSampleBetweenSamples) {
    AlarmSettings settings;
    settings.noSample = {true, 10};
    Connect(settings);
    sampling->Start();
    Ticks(5, 60);
    clock.now += 12;
    // No sample arrives to set off the judging, so the check has to be called. The value is the
    // length of the silence: the 12 s added above and 0.2 s of the clock's own.
    watch->Check();
    EXPECT_EQ(Alarms(), (std::vector<std::string>{"NO_SAMPLE RAISED 12.2"}));
}

}  // namespace
}  // namespace pidterm::test
