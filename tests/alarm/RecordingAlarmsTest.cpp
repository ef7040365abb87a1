// The alarms judged again on a reopened recording, as the live run judged them.

#include "RecordingAlarms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "RecordingRow.h"
#include "RecordingText.h"

namespace pidterm {
namespace {

// Rows as the recorder writes them, each sample 200 ms after the one before.
class RunFile {
public:
    RunFile() : text(RecordingRow::kHeader) {}

    // Time is kept in whole milliseconds, so many steps of 0.2 s add up without floating-point
    // drift.
    RunFile& Wait(double seconds) {
        m_millis += std::llround(seconds * 1000);
        return *this;
    }
    // Takes no time of its own: the event carries the time of the row before it unless Wait comes
    // between.
    RunFile& Event(const RunEvent& event) {
        RecordingRow::AppendEvent(text, Now(), RecordingText::FormatEvent(event));
        return *this;
    }
    // Temperatures run in a straight line from `from` to `to`, both ends included; a single sample
    // gets `from`, the max keeping the divisor above zero. The wait comes before each row, so a
    // Wait(30) ahead of this call leaves 30.2 s between the samples on either side. Sample numbers
    // continue across calls, which lets the tests count positions through several blocks.
    RunFile& Samples(int count, double from, double to) {
        for (int i = 0; i < count; ++i) {
            Wait(0.2);
            const double t = from + (to - from) * i / std::max(1, count - 1);
            RecordingRow::AppendSample(text, Now(), m_millis, {m_sample++, t}, "60", "10");
        }
        return *this;
    }

    std::string text;

private:
    RunTime Now() const { return {1'797'000'000'000 + m_millis, 60}; }
    std::int64_t m_millis = 0;
    std::int64_t m_sample = 0;
};

ParamsRead Read() {
    return {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"};
}

// A failed load is reported with the reader's own error and null is returned; ASSERT_NE would not
// compile here, as it returns without a value.
std::unique_ptr<Recording> Opened(const RunFile& file) {
    RecordingReader reader("run.csv");
    reader.Feed(file.text);
    RecordingLoad load = reader.Finish();
    EXPECT_NE(load.recording, nullptr) << load.error;
    return std::move(load.recording);
}

// The Start row matters to the silence tests: only a gap while the run is sampling counts as one.
RunFile Begun() {
    RunFile file;
    file.Event(RunEvent::Connected("/dev/ttyUSB0", Read()))
        .Event(RunEvent::Plain(RunEventKind::Start));
    return file;
}

TEST(RecordingAlarms, ALimitTriedOnLastWeeksRunRaisesWhereTheRunCrossedIt) {
    RunFile file = Begun();
    file.Samples(50, 58, 62)                               // 0..49: crosses 61 at sample 37
        .Samples(50, 62, 62)                               // 50..99
        .Samples(50, 55, 55)                               // 100..: back below
        .Event(RunEvent::Alarm("ABOVE", "RAISED", "70"));  // the live run's own rows stay aside
    const std::unique_ptr<Recording> run = Opened(file);
    ASSERT_NE(run, nullptr);
    AlarmSettings settings;
    settings.above = {true, 61};
    const std::vector<RecordedAlarm> alarms = RecordingAlarms(*run, settings);
    // Just two: neither the 50 samples held at 62 nor the recorded ALARM row adds another.
    ASSERT_EQ(alarms.size(), 2u);
    // Sample 36 is 58 + 4 * 36 / 49 = 60.94, still below the limit; sample 37 is 61.02, the first
    // above it.
    EXPECT_EQ(alarms[0].position, 37u);
    EXPECT_EQ(alarms[0].change.kind, AlarmKind::Above);
    EXPECT_EQ(alarms[0].change.change, AlarmChangeKind::Raised);
    EXPECT_EQ(alarms[1].position, 100u);
    EXPECT_EQ(alarms[1].change.change, AlarmChangeKind::Cleared);
    EXPECT_EQ(alarms[1].change.value, 55);

    // The limit of 61 stays set, so the switch alone silences the alarm.
    settings.above.on = false;
    EXPECT_TRUE(RecordingAlarms(*run, settings).empty());
}

TEST(RecordingAlarms, ASilenceWhileSamplingRaisesNoSampleButAPauseDoesNot) {
    RunFile silent = Begun();
    silent.Samples(10, 60, 60).Wait(30).Samples(10, 60, 60);
    RunFile paused = Begun();
    // The samples are 30.2 s apart here too; only the Stop and Start rows around the wait differ
    // from the silent run.
    paused.Samples(10, 60, 60)
        .Event(RunEvent::Plain(RunEventKind::Stop))
        .Wait(30)
        .Event(RunEvent::Plain(RunEventKind::Start))
        .Samples(10, 60, 60);
    AlarmSettings settings;
    settings.noSample = {true, 10};

    const std::vector<RecordedAlarm> alarms = RecordingAlarms(*Opened(silent), settings);
    ASSERT_EQ(alarms.size(), 2u);
    // Samples 0 to 9 precede the gap, so the alarm sits on the first sample after it, and its
    // value is the whole gap: 30 s of waiting plus the usual 0.2 s.
    EXPECT_EQ(alarms[0].position, 10u);
    EXPECT_EQ(alarms[0].change.kind, AlarmKind::NoSample);
    EXPECT_EQ(alarms[0].change.change, AlarmChangeKind::Raised);
    EXPECT_NEAR(alarms[0].change.value, 30.2, 1e-6);
    EXPECT_EQ(alarms[1].change.change, AlarmChangeKind::Cleared);

    EXPECT_TRUE(RecordingAlarms(*Opened(paused), settings).empty());
}

// A reopened run's windows let its seconds go once the replay's timeline holds them: the
// alarms are then timed by that timeline, or a silence would be judged on sample numbers alone.
TEST(RecordingAlarms, AReopenedRunIsTimedByItsTimelineOnceItsSecondsAreGone) {
    RunFile silent = Begun();
    silent.Samples(10, 60, 60).Wait(30).Samples(10, 60, 60);
    const std::unique_ptr<Recording> run = Opened(silent);
    // Built before ForgetSeconds, while the recording still has the seconds that the timeline is
    // to hold.
    const RecordingReplay replay(*run);
    run->ForgetSeconds();
    AlarmSettings settings;
    settings.noSample = {true, 10};

    const std::vector<RecordedAlarm> alarms =
        RecordingAlarms(*run, replay.Timeline().Times(), settings, {});
    ASSERT_EQ(alarms.size(), 2u);
    EXPECT_EQ(alarms[0].position, 10u);
    EXPECT_EQ(alarms[0].change.kind, AlarmKind::NoSample);
    // The same 30.2 s as when the recording still had its own seconds.
    EXPECT_NEAR(alarms[0].change.value, 30.2, 1e-6);
}

TEST(RecordingAlarms, AStoppedJudgementGivesNothing) {
    RunFile file = Begun();
    file.Samples(50, 58, 62);
    const std::unique_ptr<Recording> run = Opened(file);
    const RecordingReplay replay(*run);
    AlarmSettings settings;
    settings.above = {true, 61};
    std::stop_source stop;
    // Requested before the call, so the outcome does not depend on the timing of a second thread.
    stop.request_stop();
    // The control: without the token the same run gives one alarm, raised and never cleared
    // because the samples end at 62. The empty result below is therefore the stop's doing.
    EXPECT_EQ(RecordingAlarms(*run, replay.Timeline().Times(), settings, {}).size(), 1u);
    EXPECT_TRUE(
        RecordingAlarms(*run, replay.Timeline().Times(), settings, {}, stop.get_token()).empty());
}

TEST(RecordingAlarms, EachAlarmIsToldWithItsWallClockTimeItsTitleAndValue) {
    AlarmSettings settings;
    settings.above = {true, 61};
    const RunTime start{1'797'000'000'000, 60};  // 2026-12-11T15:40:00.000+01:00
    const RecordedAlarm raised{37, {AlarmKind::Above, AlarmChangeKind::Raised, 7.6, 61.0816}};
    // The alarm's 7.6 s are added to the start and cut to whole seconds, giving 15:40:07 and not
    // :08. The 61 in the title is the limit from the settings, while the value in brackets is the
    // alarm's own, 61.0816 shown to two decimals.
    EXPECT_EQ(RecordedAlarmLine(raised, start, settings),
              "2026-12-11 15:40:07  raised  Temperature above 61 \u00B0C  (61.08)");
    // The label is made without the settings, so its number is the value reached and not the
    // limit.
    EXPECT_EQ(RecordedAlarmLabel(raised), "alarm: above 61.08");
    const RecordedAlarm silence{10, {AlarmKind::NoSample, AlarmChangeKind::Cleared, 32.4, 30.2}};
    // The number is the length of the silence, not the 32.4 s at which it ended, and the label
    // does not say that the alarm cleared.
    EXPECT_EQ(RecordedAlarmLabel(silence), "alarm: no sample 30.2");
}

}  // namespace
}  // namespace pidterm
