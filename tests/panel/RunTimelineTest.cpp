// The run's timeline fed by the panel and the sampling, as the graphs will draw it: sample times
// on a fake clock with the pauses in them, the set point in force per sample, the markers of
// pauses and saves, and the step response of a set point change.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CommPortsList.h"
#include "ControlPanel.h"
#include "EventLog.h"
#include "FakeOperator.h"
#include "FakeRegulator.h"
#include "FakeRunClock.h"
#include "FakeSerialChannel.h"
#include "OnlyPort.h"
#include "RecordingMessageService.h"
#include "RecordingSeries.h"
#include "RecordingView.h"
#include "RunTimeline.h"
#include "SamplingController.h"

namespace pidterm::test {
namespace {

class Timeline : public testing::Test {
protected:
    void Connect() {
        regulator.AttachTo(channel);
        const PortDiscoveryOptions options = OnlyPort("COM1");
        panel.emplace(ControlPanel::Services{channel, pause, end, messages, ports, options, nullptr,
                                             &timeline},
                      view);
        panel->Start();
        panel->Connect();
        sampling.emplace(
            *panel, view,
            SamplingController::Series{temperature, proportional, integral, derivative});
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

    EventLog log;
    FakeSerialChannel channel{log};
    RecordingPause pause{log};
    ThrowingProcessEnd end;
    RecordingMessageService messages{log};
    CommPortsList ports;
    FakeRegulator regulator;
    RecordingView view{log};
    RecordingSeries temperature{log, "T"}, proportional{log, "P"}, integral{log, "I"},
        derivative{log, "D"};
    FakeRunClock clock;
    RunTimeline timeline{clock};
    std::optional<ControlPanel> panel;
    std::optional<SamplingController> sampling;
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

TEST_F(Timeline, ASetPointChangeStartsAStepResponseTimedFromTheSave) {
    regulator.params[ParamField::T] = "60";
    regulator.params[ParamField::RR] = "5";
    regulator.samples = {"60 0 0 0 0 ", "60 0 0 0 0 ", "65 0 0 0 0 ", "70 0 0 0 0 "};
    Connect();
    sampling->Start();
    Ticks(2);
    sampling->Stop();
    clock.now += 10;
    SaveSetPoint("70");
    const double savedAt = clock.now;
    sampling->Start();
    Ticks(2);

    ASSERT_EQ(timeline.Steps().Reports().size(), 1u);
    const StepReport& report = timeline.Steps().Reports()[0];
    EXPECT_EQ(report.changeSample, 2u);
    EXPECT_DOUBLE_EQ(report.changeTime, savedAt);
    EXPECT_DOUBLE_EQ(report.setPointFrom, 60);
    EXPECT_DOUBLE_EQ(report.setPointTo, 70);
    EXPECT_EQ(report.startValue, 60);
    EXPECT_EQ(report.samples, 2u);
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
