// The run's timeline fed by the panel and the sampling, as the graphs will draw it: sample times
// on a fake clock with the pauses in them, the set point in force per sample, the markers of
// pauses and saves, and the step response of a set point change.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "FakeRunClock.h"
#include "FileRunRecorder.h"
#include "PanelRig.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RecordingReader.h"
#include "RunTimeline.h"
#include "TempFolder.h"

namespace pidterm::test {
namespace {

// One fake time for the link's waits, the timeline and the recorder: each wait of the link moves
// it on by the time waited, as a save's nine commands and re-read take 2.5 s on the real link.
class FakeTime final : public Pause, public RecordingClock {
public:
    explicit FakeTime(FakeRunClock& clock) : m_clock(clock) {}

    bool waitsMove = false;

    void Wait(std::chrono::milliseconds duration) override {
        if (waitsMove) m_clock.now += std::chrono::duration<double>(duration).count();
    }
    std::chrono::steady_clock::time_point Steady() override {
        return std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(m_clock.now)));
    }
    std::chrono::system_clock::time_point Wall() override {
        return std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 56)) +
               (Steady() - std::chrono::steady_clock::time_point());
    }
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point) override { return 0; }

private:
    FakeRunClock& m_clock;
};

class Timeline : public testing::Test, protected PanelRig {
protected:
    void Connect(RunRecorder* recorder = nullptr) {
        ConnectPanel({.pause = &time, .recorder = recorder, .timeline = &timeline});
        view.fields = regulator.params;  // what the panel's fields show after the read
    }

    /// `count` ticks of Timer1, 200 ms apart, the first 200 ms from now.
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.now += 0.2;
            sampling->Tick();
        }
    }

    void SaveSetPoint(const std::string& setPoint) {
        view.fields[ParamField::T] = setPoint;
        panel->Save();
    }

    static std::optional<SetPointReference> Reference(double setPoint, double range) {
        return SetPointReference{setPoint, range};
    }

    FakeRunClock clock;
    FakeTime time{clock};
    RunTimeline timeline{clock};
};

TEST_F(Timeline, APauseAndASaveAreMarkedBetweenTheSamplesTheyParted) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "5";
    Connect();
    sampling->Start();
    Ticks(10);
    sampling->Stop();
    clock.now += 100;
    SaveSetPoint("80");
    clock.now += 34;
    sampling->Start();
    Ticks(3);

    EXPECT_EQ(timeline.Markers(), (std::vector<TimelineMarker>{
                                      {TimelineMarker::Kind::Save, 10, "SET_T 60 \u2192 80"},
                                      {TimelineMarker::Kind::Pause, 10, "paused 2 min 14 s"},
                                  }));
    EXPECT_EQ(timeline.MarkersBetween(0, 10).size(), 0u);
    EXPECT_EQ(timeline.MarkersBetween(10, 11).size(), 2u);
    EXPECT_EQ(timeline.MarkersBetween(11, 20).size(), 0u);
}

TEST_F(Timeline, SampleTimesCountThePauseInRealSeconds) {
    Connect();
    sampling->Start();
    Ticks(5);
    sampling->Stop();
    clock.now += 60;
    sampling->Start();
    Ticks(5);

    const SampleTimes& times = timeline.Times();
    ASSERT_EQ(times.Size(), 10u);
    EXPECT_NEAR(times.TimeAt(4) - times.TimeAt(0), 0.8, 1e-9);
    EXPECT_NEAR(times.TimeAt(5) - times.TimeAt(4), 60.2, 1e-9);
    EXPECT_NEAR(times.TimeAt(9) - times.TimeAt(0), 61.8, 1e-9);
}

TEST_F(Timeline, EachSampleKeepsTheSetPointItWasTakenUnder) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "5";
    Connect();
    sampling->Start();
    Ticks(4);
    sampling->Stop();
    SaveSetPoint("80");
    sampling->Start();
    Ticks(4);
    sampling->Stop();
    SaveSetPoint("6x");  // not a number: no set point from here on
    sampling->Start();
    Ticks(2);

    const SetPointHistory& history = timeline.SetPoints();
    EXPECT_EQ(history.At(3), Reference(60, 5));
    EXPECT_EQ(history.At(4), Reference(80, 5));
    EXPECT_EQ(history.At(7), Reference(80, 5));
    EXPECT_EQ(history.At(8), std::nullopt);
    EXPECT_EQ(history.Steps().size(), 3u);
}

// The regulator takes the new set point with the save's first command, SET_T; the eight other
// values and the re-read take 2.2 s more. The step counts from SET_T's acknowledgement, in the
// report and in the recording alike.
TEST_F(Timeline, ASetPointChangeStartsAStepResponseTimedFromTheSetPointsAcknowledgement) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "5";
    regulator.samples = {"60 0 0 0 0 ", "60 0 0 0 0 ", "65 0 0 0 0 ", "70 0 0 0 0 "};
    TempFolder temp;
    const auto files = MakeSystemRecordingFileSystem();
    FileRunRecorder recorder((temp.Path() / "recordings").string(), {*files, time});
    Connect(&recorder);
    sampling->Start();
    Ticks(2);
    sampling->Stop();
    clock.now += 10;
    time.waitsMove = true;
    const double savedAt = clock.now;
    SaveSetPoint("70");
    const double savedBy = clock.now;
    time.waitsMove = false;
    clock.now += 5;
    sampling->Start();
    Ticks(2);
    sampling->Stop();

    // Nine commands of 220 ms each, the 300 ms before the re-read and the re-read's own 300 ms.
    EXPECT_NEAR(savedBy - savedAt, 9 * 0.22 + 0.3 + 0.3, 1e-9);
    ASSERT_EQ(timeline.Steps().Reports().size(), 1u);
    const StepReport& report = timeline.Steps().Reports()[0];
    EXPECT_EQ(report.changeSample, 2u);
    EXPECT_NEAR(report.changeTime, savedAt + 0.22, 1e-9);  // SET_T's OK! read after its 220 ms
    EXPECT_DOUBLE_EQ(report.setPointFrom, 60);
    EXPECT_DOUBLE_EQ(report.setPointTo, 70);
    EXPECT_EQ(report.startValue, 60);
    EXPECT_EQ(report.samples, 2u);

    recorder.WaitUntilWritten();  // the rows are written by the recorder's own thread
    const RecordingLoad load = RecordingReader::Open(recorder.Path(), *files);
    ASSERT_TRUE(load.recording) << load.error;
    const Recording& recording = *load.recording;
    const auto save =
        std::find_if(recording.Events().begin(), recording.Events().end(),
                     [](const TimedRunEvent& e) { return e.event.kind == RunEventKind::Save; });
    ASSERT_NE(save, recording.Events().end());
    ASSERT_EQ(recording.Size(), 4u);
    // The recording and the timeline put the save as far before the third sample.
    const double third = recording.Seconds().YAt(2);
    EXPECT_NEAR(third - save->seconds, timeline.Times().TimeAt(2) - report.changeTime, 1e-3);
}

TEST_F(Timeline, ASaveThatKeepsTheSetPointIsMarkedButStartsNoResponse) {
    Connect();
    sampling->Start();
    Ticks(2);
    sampling->Stop();
    view.fields[ParamField::PG] = "3";
    panel->Save();
    panel->Save();

    EXPECT_TRUE(timeline.Steps().Reports().empty());
    ASSERT_EQ(timeline.Markers().size(), 2u);
    EXPECT_EQ(timeline.Markers()[0].label, "PG 11 \u2192 3");
    EXPECT_EQ(timeline.Markers()[1].label, "SAVE, nothing changed");
}

TEST_F(Timeline, NothingIsMarkedBeforeTheFirstSample) {
    Connect();
    SaveSetPoint("70");
    sampling->Start();
    sampling->Stop();
    sampling->Start();
    Ticks(1);
    EXPECT_TRUE(timeline.Markers().empty());
    EXPECT_EQ(timeline.SetPoints().At(0), Reference(70, 17));
}

TEST_F(Timeline, ClearForgetsTheRunButKeepsTheSetPointInForce) {
    regulator.params[ParamField::T] = "60";
    Connect();
    sampling->Start();
    Ticks(3);
    sampling->Stop();
    SaveSetPoint("80");
    sampling->Start();
    Ticks(3);
    sampling->Stop();
    sampling->Clear();
    sampling->Start();  // the pause before CLEAR marks nothing: its samples are gone
    Ticks(2);

    EXPECT_EQ(timeline.Size(), 2u);
    EXPECT_TRUE(timeline.Markers().empty());
    EXPECT_TRUE(timeline.Steps().Reports().empty());
    EXPECT_EQ(timeline.SetPoints().Steps(), (std::vector<SetPointStep>{{0, Reference(80, 17)}}));
}

TEST_F(Timeline, AStartWhileSamplingRunsMarksNoPause) {
    Connect();
    sampling->Start();
    Ticks(2);
    clock.now += 5;
    sampling->Start();
    Ticks(2);
    EXPECT_TRUE(timeline.Markers().empty());
}

}  // namespace
}  // namespace pidterm::test
