// A recorded run reopened: its samples and events, read back from the file the recorder wrote,
// make the timeline the live run had (times, pauses, SAVE markers, set point steps and step
// reports), whatever the file's own sample numbers say.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeRecordingServices.h"
#include "FakeRunClock.h"
#include "FileRunRecorder.h"
#include "RecordingReader.h"
#include "RecordingReplay.h"
#include "RecordingRow.h"
#include "RecordingText.h"
#include "RunTimeline.h"
#include "StepReport.h"

namespace pidterm::test {
namespace {

ParamsRead Read(const char* setPoint, const char* range = "10") {
    return {setPoint, "50", "2", "20", "1000", "600", "100", range, "1000", "4"};
}

RunEvent Save(const char* setPoint) {
    return RunEvent::Save({setPoint, "10", "50", "2", "20", "1000", "600", "100", "1000"},
                          Read(setPoint));
}

RunEvent Plain(RunEventKind kind) {
    return RunEvent::Plain(kind);
}

// The readings as the regulator gives them, in sixteenths of a degree.
double Sixteenths(double degrees) {
    return std::round(degrees * 16) / 16;
}

// A run fed to a live timeline and to the recorder at once, as the control panel feeds them,
// on clocks that move together by whole milliseconds as a recording keeps them.
class LiveRun {
public:
    void Wait(double seconds) {
        const auto by = std::chrono::milliseconds(std::llround(seconds * 1000));
        m_millis += by.count();
        liveClock.now = 1000 + static_cast<double>(m_millis) / 1000;
        recordingClock.Advance(by);
    }

    void Event(const RunEvent& event) {
        live.AddEvent(event);
        recorder.AddEvent(event);
    }

    // One tick's sample, 200 ms after the one before.
    void Sample(double temperature) {
        Wait(0.2);
        live.AddSample(temperature);
        recorder.AddSample({m_sample++, temperature, 1, 2, 3});
    }

    // `seconds` of samples, going from `from` towards `to` as a slightly underdamped loop does
    // (time constant 20 s, a period of 60 s), read in sixteenths.
    void Response(double from, double to, double seconds) {
        constexpr double kPi = 3.14159265358979323846;
        for (double t = 0.2; t <= seconds + 1e-9; t += 0.2)
            Sample(Sixteenths(to + (from - to) * std::exp(-t / 20) * std::cos(2 * kPi * t / 60)));
    }

    // A SAVE takes its nine commands and the read-back: no samples meanwhile.
    void SaveTaking(const char* setPoint) {
        Wait(2.4);
        Event(Save(setPoint));
    }

    FakeRunClock liveClock;
    RunTimeline live{liveClock};
    FakeRecordingClock recordingClock;
    FakeRecordingFileSystem files;
    FileRunRecorder recorder{"recordings", {files, recordingClock}};

private:
    std::int64_t m_millis = 0;
    std::int64_t m_sample = 0;
};

std::unique_ptr<Recording> ReadBack(FakeRecordingFileSystem& files) {
    EXPECT_EQ(files.files.size(), 1u);
    RecordingLoad load = RecordingReader::Open(files.files.begin()->first, files);
    EXPECT_TRUE(load.notes.empty());
    EXPECT_NE(load.recording, nullptr) << load.error;
    return std::move(load.recording);
}

std::vector<std::string> ReportTexts(const RunTimeline& timeline) {
    std::vector<std::string> texts;
    for (const StepReport& report : timeline.Steps().Reports())
        texts.push_back(StepReportText(report));
    return texts;
}

// Seconds since the run's first sample, as the readout shows them.
std::vector<double> Elapsed(const RunTimeline& timeline) {
    std::vector<double> seconds;
    for (std::size_t i = 0; i < timeline.Size(); ++i)
        seconds.push_back(timeline.Times().TimeAt(i) - timeline.Times().TimeAt(0));
    return seconds;
}

// Warm-up at 60, a SAVE of 70 in a pause, a SAVE of 80 while sampling, a pause inside the
// response to 80, and a SAVE back and forth in one pause.
TEST(RecordingReplay, AReopenedRunHasTheLiveRunsStepReportsMarkersAndTimes) {
    LiveRun run;
    run.Event(RunEvent::Connected("/dev/ttyUSB0", Read("60")));
    run.Wait(1.5);
    run.Event(Plain(RunEventKind::Start));
    for (int i = 0; i < 100; ++i)
        run.Sample(i % 3 == 0 ? 60.0625 : 60);
    run.Event(Plain(RunEventKind::Stop));
    run.Wait(20);
    run.SaveTaking("70");
    run.Wait(3);
    run.Event(Plain(RunEventKind::Start));
    run.Response(60, 70, 120);
    run.SaveTaking("80");
    run.Response(70, 80, 25);
    run.Event(Plain(RunEventKind::Stop));
    run.Wait(45.3);
    run.SaveTaking("90");
    run.SaveTaking("80");
    run.Event(Plain(RunEventKind::Start));
    run.Response(78, 80, 40);
    run.Event(Plain(RunEventKind::Stop));
    run.Event(Plain(RunEventKind::End));

    const std::unique_ptr<Recording> recording = ReadBack(run.files);
    ASSERT_NE(recording, nullptr);
    const RecordingReplay replay(*recording);
    const RunTimeline& reopened = replay.Timeline();

    ASSERT_EQ(run.live.Steps().Reports().size(), 2u);  // 60 -> 70, 70 -> 80
    EXPECT_EQ(ReportTexts(reopened), ReportTexts(run.live));
    EXPECT_EQ(reopened.Markers(), run.live.Markers());
    // The pause and the SAVE of 70, the SAVE of 80, the two SAVEs and the pause around them.
    EXPECT_EQ(reopened.Markers().size(), 6u);
    ASSERT_EQ(reopened.Size(), run.live.Size());
    const std::vector<double> live = Elapsed(run.live);
    const std::vector<double> replayed = Elapsed(reopened);
    for (std::size_t i = 0; i < live.size(); ++i)
        ASSERT_NEAR(replayed[i], live[i], 1e-6) << "sample " << i;
    for (std::size_t i = 0; i < live.size(); i += 50) {
        EXPECT_EQ(reopened.SetPoints().At(i), run.live.SetPoints().At(i)) << "sample " << i;
    }
}

// Lines of a recording as the recorder writes them, each row 200 ms after the one before
// unless told otherwise.
class RunFile {
public:
    RunFile() { text = RecordingRow::kHeader; }

    RunFile& Wait(double seconds) {
        m_millis += std::llround(seconds * 1000);
        return *this;
    }
    RunFile& Event(const RunEvent& event) {
        RecordingRow::AppendEvent(text, Now(), RecordingText::FormatEvent(event));
        return *this;
    }
    RunFile& Samples(int count, std::int64_t firstSample, double temperature) {
        for (int i = 0; i < count; ++i) {
            Wait(0.2);
            RecordingRow::AppendSample(text, Now(), m_millis, {firstSample + i, temperature}, "60",
                                       "10");
        }
        return *this;
    }

    std::string text;

private:
    RunTime Now() const { return {1'797'000'000'000 + m_millis, 60}; }
    std::int64_t m_millis = 0;
};

std::unique_ptr<Recording> Opened(const std::string& text) {
    RecordingReader reader("run.csv");
    reader.Feed(text);
    RecordingLoad load = reader.Finish();
    EXPECT_NE(load.recording, nullptr) << load.error;
    return std::move(load.recording);
}

TEST(RecordingReplay, APauseCountsInTheTimeAndIsMarkedWithItsLength) {
    const std::unique_ptr<Recording> recording =
        Opened(RunFile()
                   .Event(RunEvent::Connected("/dev/ttyUSB0", Read("60")))
                   .Event(Plain(RunEventKind::Start))
                   .Samples(10, 0, 21)
                   .Event(Plain(RunEventKind::Stop))
                   .Wait(150)
                   .Event(Plain(RunEventKind::Start))
                   .Samples(5, 10, 22)
                   .text);
    ASSERT_NE(recording, nullptr);
    const RecordingReplay replay(*recording);
    const RunTimeline& timeline = replay.Timeline();

    // Samples 0..9 at 0.2 s ... 2.0 s; STOP at 2.0 s, START 150 s on; sample 10 200 ms later.
    const std::vector<double> elapsed = Elapsed(timeline);
    ASSERT_EQ(elapsed.size(), 15u);
    EXPECT_NEAR(elapsed[9], 1.8, 1e-9);
    EXPECT_NEAR(elapsed[10], 1.8 + 150.2, 1e-9);
    EXPECT_NEAR(elapsed[14], 1.8 + 150.2 + 0.8, 1e-9);
    const std::vector<TimelineMarker> markers = {
        {TimelineMarker::Kind::Pause, 10, "paused 2 min 30 s"}};
    EXPECT_EQ(timeline.Markers(), markers);
}

// The alarms the live run raised are marked where they were raised; their clearing and
// acknowledgement are rows of the file, not lines of their own.
TEST(RecordingReplay, AReopenedRunMarksTheAlarmsItRaised) {
    const std::unique_ptr<Recording> recording =
        Opened(RunFile()
                   .Event(RunEvent::Connected("/dev/ttyUSB0", Read("60")))
                   .Event(Plain(RunEventKind::Start))
                   .Samples(10, 0, 21)
                   .Event(RunEvent::Alarm("BELOW", "RAISED", "21"))
                   .Samples(5, 10, 21)
                   .Event(RunEvent::Alarm("BELOW", "ACKNOWLEDGED", "21"))
                   .Event(RunEvent::Alarm("BELOW", "CLEARED", "25.5"))
                   .Samples(5, 15, 26)
                   .text);
    ASSERT_NE(recording, nullptr);
    const RecordingReplay replay(*recording);
    const std::vector<TimelineMarker> markers = {
        {TimelineMarker::Kind::Alarm, 10, "alarm: below 21"}};
    EXPECT_EQ(replay.Timeline().Markers(), markers);
}

// The reopened run's X does not fold at a CLEAR, so neither do the timeline's sample numbers;
// the response under way goes on through it.
TEST(RecordingReplay, AClearLeavesTheRunWholeAndTheResponseGoingOn) {
    const std::unique_ptr<Recording> recording =
        Opened(RunFile()
                   .Event(RunEvent::Connected("/dev/ttyUSB0", Read("60")))
                   .Event(Save("70"))
                   .Event(Plain(RunEventKind::Start))
                   .Samples(10, 0, 65)
                   .Event(Plain(RunEventKind::Clear))
                   .Samples(10, 0, 70)
                   .text);
    ASSERT_NE(recording, nullptr);
    const RecordingReplay replay(*recording);
    const RunTimeline& timeline = replay.Timeline();

    EXPECT_EQ(timeline.Size(), 20u);
    ASSERT_EQ(timeline.Steps().Reports().size(), 1u);
    EXPECT_EQ(timeline.Steps().Reports()[0].samples, 20u);
    EXPECT_EQ(timeline.SetPoints().At(19), SetPointReference::Parse("70", "10"));
}

}  // namespace
}  // namespace pidterm::test
