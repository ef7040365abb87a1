// A run kept after a lost link, when the operator chose so: the states of the link (connected,
// lost, retrying, re-checked, given up) driven by a table of events against the fake regulator
// on the fake channel and a fake clock. The default, which ends the program, is covered where
// sampling and saving are.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FakeRunClock.h"
#include "FakeRunRecorder.h"
#include "LinkKeeper.h"
#include "PanelRig.h"
#include "RunTimeline.h"
#include "TempFolder.h"

namespace pidterm::test {
namespace {

using State = LinkKeeper::State;
using std::chrono::milliseconds;

/// Both clocks at a set moment, moved on by the test. Wall time 14:05:09 UTC, offset 0.
class StillClock final : public RecordingClock {
public:
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
    std::chrono::system_clock::time_point wall{std::chrono::seconds(1'699'920'000 + 50'709)};

    std::chrono::steady_clock::time_point Steady() override { return steady; }
    std::chrono::system_clock::time_point Wall() override { return wall; }
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point) override { return 0; }
    void Advance(milliseconds by) {
        steady += by;
        wall += by;
    }
};

/// What happens to the link and the run, one step of a row.
enum class Do {
    Sample,         // a sampling tick
    Save,           // SAVE with the fields as they are
    Drop,           // the regulator falls silent: every answer is missing from now on
    HangUp,         // the port goes away: reads deliver nothing and it cannot be opened
    Return,         // the regulator answers again on the same port
    ReturnChanged,  // ... holding PG 99 and T_FracBits 8 instead of what it had
    Refuse,         // the next save's PG is refused
    BreakOff,       // the regulator answers CONNECT but breaks off in the parameter answer
    Wait,           // the clock moves on `ms`
    Retry,          // the retry timer ticks
    StopTrying,     // the operator presses "Stop trying"
    ChooseGiveUp,   // the operator chooses to give up after `ms`
    // With a stable link: the adapter is pulled, its link goes with it, and another adapter takes
    // the port's name; whatever is opened answers as the regulator.
    AnotherDevice,
    OwnDeviceBack,  // ... the adapter comes back under a new name, which its link leads to
    // SET_T 70 and IG 77 are typed, and the regulator falls silent once it has acknowledged `ms`
    // save commands
    CutSave,
};

struct Step {
    Do what;
    State after;  // the link's state once the step is done
    int ms = 0;   // Wait, ChooseGiveUp: how long
};

struct Row {
    const char* name;
    std::vector<Step> steps;
    std::optional<int> exitCode;        // the process ended, with this code
    std::vector<std::string> recorded;  // the recorder's events, in order
    int attempts = -1;                  // the attempts made, when it matters
    bool stableLink = false;  // the port is a node in a folder of its own, with a stable link
    // With a stable link: the port's name ("node") or the link ("link") the link came back on.
    std::string backOn = {};
    // The box shown after the return, if any.
    std::string told = {};
};

class LinkKeeping : public testing::Test, protected PanelRig {
protected:
    void Connect(bool withStableLink = false) {
        if (withStableLink) {
            MakeNodes();
            MakePanel({.recorder = &recorder,
                       .clock = &clock,
                       .stableLinkFolder = byId.string(),
                       .port = node.string()});
        } else {
            MakePanel({.recorder = &recorder, .clock = &clock, .stableLinkFolder = ""});
        }
        panel->SetLinkKeeping({true, std::chrono::seconds(600)});
        StartAndConnect();
        sampling->Start();
        sampling->Tick();
    }

    void Play(const Step& step) {
        switch (step.what) {
            case Do::Sample:
                sampling->Tick();
                break;
            case Do::Save:
                panel->Save();
                break;
            case Do::Drop:
                channel.onWrite = nullptr;
                break;
            case Do::HangUp:
                channel.onWrite = nullptr;
                channel.openResult = SerialChannel::OpenResult::Busy;
                break;
            case Do::ReturnChanged:
                regulator.params[ParamField::PG] = "99";
                regulator.fracBits = "8";
                [[fallthrough]];
            case Do::Return:
                channel.openResult = SerialChannel::OpenResult::Opened;
                regulator.AttachTo(channel);
                break;
            case Do::Refuse:
                regulator.refuseKeyword = "PG";
                break;
            case Do::BreakOff:
                channel.openResult = SerialChannel::OpenResult::Opened;
                channel.onWrite = [](const std::string& written, FakeSerialChannel& port) {
                    if (written == "CONNECT\r") port.Feed("OK!");
                    if (written == "GET_ALL_PARAMS\r") port.Feed("1 2 3 ");
                };
                break;
            case Do::Wait:
                clock.Advance(milliseconds(step.ms));
                break;
            case Do::Retry:
                panel->RetryLink();
                break;
            case Do::StopTrying:
                panel->StopTrying();
                break;
            case Do::AnotherDevice:
                std::filesystem::remove(stable);
                std::filesystem::remove(node);
                std::filesystem::create_symlink(temp.Path() / "other-adapter", node);
                channel.openResult = SerialChannel::OpenResult::Opened;
                regulator.AttachTo(channel);
                break;
            case Do::OwnDeviceBack:
                std::filesystem::create_symlink(temp.Path() / "adapter-again", stable);
                break;
            case Do::CutSave: {
                view.fields[ParamField::T] = "70";
                view.fields[ParamField::IG] = "77";
                auto answer = channel.onWrite;
                channel.onWrite = [answer, left = step.ms](const std::string& written,
                                                           FakeSerialChannel& port) mutable {
                    if (left == 0) return;
                    if (written.ends_with(" \r")) --left;
                    answer(written, port);
                };
                break;
            }
            case Do::ChooseGiveUp:
                panel->SetLinkKeeping({true, std::chrono::duration_cast<std::chrono::seconds>(
                                                 milliseconds(step.ms))});
                break;
        }
    }

    std::vector<std::string> Recorded() const {
        std::vector<std::string> names;
        for (const RunEvent& event : recorder.events)
            names.push_back(FakeRunRecorder::Name(event.kind));
        return names;
    }

    std::vector<std::string> Seen(const char* prefix) const {
        std::vector<std::string> seen;
        for (const auto& e : log.events)
            if (e.starts_with(prefix)) seen.push_back(e);
        return seen;
    }

    // The nodes the adapters come as, the port's name (a link to the first) and the stable link
    // that leads to the same node.
    void MakeNodes() {
        std::filesystem::remove_all(temp.Path());
        std::filesystem::create_directories(byId);
        for (const char* adapter : {"adapter", "other-adapter", "adapter-again"})
            temp.WriteFile(adapter, "");
        std::filesystem::create_symlink(temp.Path() / "adapter", node);
        std::filesystem::create_symlink(temp.Path() / "adapter", stable);
    }

    std::string RowPort(const std::string& which) const {
        return which == "link" ? stable.string() : which == "node" ? node.string() : which;
    }

    FakeRunRecorder recorder{log};
    StillClock clock;
    TempFolder temp;
    const std::filesystem::path byId = temp.Path() / "by-id";
    const std::filesystem::path stable = byId / "usb-Vorlix_Regulator_0001-if00";
    const std::filesystem::path node = temp.Path() / "ttyUSB0";
};

// Every run starts connected and sampling, with one sample taken (CONNECTED, START, a sample).
TEST_F(LinkKeeping, TheLinkMovesThroughItsStatesAsTheTableSays) {
    const std::vector<std::string> kept = {"CONNECTED", "START", "LINK_LOST", "RECONNECTED",
                                           "START"};
    const std::vector<Row> rows = {
        {"missing answer, back at the first attempt",
         {{Do::Drop, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Return, State::Lost},
          {Do::Retry, State::Connected}},
         std::nullopt,
         kept,
         1},
        {"hang-up, the port gone for three attempts, then back",
         {{Do::HangUp, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Retrying},
          {Do::Return, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Connected}},
         std::nullopt,
         kept,
         4},
        {"a retry tick before the second is up makes no attempt",
         {{Do::HangUp, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Return, State::Retrying},
          {Do::Wait, State::Retrying, 999},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 1},
          {Do::Retry, State::Connected}},
         std::nullopt,
         kept,
         2},
        {"an attempt that breaks off in the parameter answer is one more failed attempt",
         {{Do::Drop, State::Connected},
          {Do::Sample, State::Lost},
          {Do::BreakOff, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Return, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Connected}},
         std::nullopt,
         kept,
         2},
        {"a missing acknowledgement at a save is a lost link; nothing is sent again",
         {{Do::Sample, State::Connected},
          {Do::Drop, State::Connected},
          {Do::Save, State::Lost},
          {Do::Return, State::Lost},
          {Do::Retry, State::Connected}},
         std::nullopt,
         {"CONNECTED", "START", "STOP", "SAVE_CUT", "LINK_LOST", "RECONNECTED"},
         1,
         false,
         {},
         "message:The link was lost during the save, which was not completed.\n"
         "Acknowledged by the regulator: none.\n"
         "Not acknowledged: SET_T 250, RR 17, PG 11, IG 12, DG 13, PL 14, IL 15, DL 16, PWM_RES "
         "18.\n"
         "The fields show what the regulator holds now./Save cut off"},
        {"a save cut by the loss is recorded at once and told at the return, with what reached "
         "the regulator; the fields show what it holds",
         {{Do::Sample, State::Connected},
          {Do::CutSave, State::Connected, 3},
          {Do::Save, State::Lost},
          {Do::Return, State::Lost},
          {Do::Retry, State::Connected}},
         std::nullopt,
         {"CONNECTED", "START", "STOP", "SAVE_CUT", "LINK_LOST", "RECONNECTED"},
         1,
         false,
         {},
         "message:The link was lost during the save, which was not completed.\n"
         "Acknowledged by the regulator: SET_T 70, RR 17, PG 11.\n"
         "Not acknowledged: IG 77, DG 13, PL 14, IL 15, DL 16, PWM_RES 18.\n"
         "The fields show what the regulator holds now./Save cut off"},
        {"a save cut in its re-read: every value reached the regulator",
         {{Do::Sample, State::Connected},
          {Do::CutSave, State::Connected, 9},
          {Do::Save, State::Lost},
          {Do::Return, State::Lost},
          {Do::Retry, State::Connected}},
         std::nullopt,
         {"CONNECTED", "START", "STOP", "SAVE_CUT", "LINK_LOST", "RECONNECTED"},
         1,
         false,
         {},
         "message:The link was lost during the save, which was not completed.\n"
         "Acknowledged by the regulator: SET_T 70, RR 17, PG 11, IG 77, DG 13, PL 14, IL 15, DL "
         "16, PWM_RES 18.\n"
         "Not acknowledged: none.\n"
         "The fields show what the regulator holds now./Save cut off"},
        {"a refused acknowledgement is not a lost link: the message and the end",
         {{Do::Refuse, State::Connected}, {Do::Save, State::Connected}},
         1,
         {"CONNECTED", "START", "STOP", "REFUSED", "LINK_LOST"}},
        {"the time allowed runs out: the message and the end",
         {{Do::HangUp, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 599'999},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 1},
          {Do::Retry, State::GivenUp}},
         1,
         {"CONNECTED", "START", "LINK_LOST"},
         2},
        {"a give-up time chosen during a loss applies from the next loss",
         {{Do::HangUp, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::ChooseGiveUp, State::Retrying, 60'000},
          {Do::Wait, State::Retrying, 300'000},
          {Do::Retry, State::Retrying},
          {Do::Return, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Connected},
          {Do::Drop, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 59'999},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 1},
          {Do::Retry, State::GivenUp}},
         1,
         {"CONNECTED", "START", "LINK_LOST", "RECONNECTED", "START", "LINK_LOST"}},
        {"Stop trying: the message and the end",
         {{Do::HangUp, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::StopTrying, State::GivenUp}},
         1,
         {"CONNECTED", "START", "LINK_LOST"},
         1},
        {"with a stable link, the port's name still leading to its device is tried as before",
         {{Do::HangUp, State::Connected},
          {Do::Sample, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Return, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Connected}},
         std::nullopt,
         kept,
         2,
         true,
         "node"},
        {"another device on the port's name is never taken, however it answers; the own one is",
         {{Do::Drop, State::Connected},
          {Do::Sample, State::Lost},
          {Do::AnotherDevice, State::Lost},
          {Do::Retry, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Retrying},
          {Do::OwnDeviceBack, State::Retrying},
          {Do::Wait, State::Retrying, 1000},
          {Do::Retry, State::Connected}},
         std::nullopt,
         kept,
         3,
         true,
         "link"},
        {"Stop trying while connected does nothing",
         {{Do::StopTrying, State::Connected}, {Do::Sample, State::Connected}},
         std::nullopt,
         {"CONNECTED", "START"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.events.clear();
        recorder.events.clear();
        channel.openResult = SerialChannel::OpenResult::Opened;
        regulator = FakeRegulator();
        view.linkNotices.clear();
        Connect(row.stableLink);
        // A save needs sampling stopped, as the panel's buttons have it.
        bool saves = false;
        for (const Step& step : row.steps)
            saves = saves || step.what == Do::Save;
        if (saves) sampling->Stop();

        std::optional<int> exitCode;
        for (const Step& step : row.steps) {
            try {
                Play(step);
            } catch (const ProcessExited& exited) {
                exitCode = exited.code;
                break;
            }
            EXPECT_EQ(panel->Keeper().GetState(), step.after) << static_cast<int>(step.what);
        }
        EXPECT_EQ(exitCode, row.exitCode);
        if (exitCode) {
            EXPECT_EQ(
                Seen("message:"),
                std::vector<std::string>{"message:The communication is lost!/Commincation Error!"});
        } else if (row.told.empty()) {
            EXPECT_TRUE(Seen("message:").empty());
        } else {
            EXPECT_EQ(Seen("message:"), std::vector<std::string>{row.told});
            // What the regulator holds: what reached it, and its own values for the rest.
            const std::size_t acknowledged = recorder.events.at(3).acknowledged;
            EXPECT_EQ(view.fields.at(ParamField::T), acknowledged > 0 ? "70" : "250");
            EXPECT_EQ(view.fields.at(ParamField::IG), acknowledged > 3 ? "77" : "12");
        }
        EXPECT_EQ(Recorded(), row.recorded);
        if (row.attempts >= 0) {
            EXPECT_EQ(panel->Keeper().Attempts(), row.attempts);
        }
        if (!row.backOn.empty()) {
            EXPECT_EQ(recorder.events.at(3).port, RowPort(row.backOn));
        }
        // Told while another device is on the name, and no more once the link is back.
        const std::string another = "(another device is on " + node.string() + ")";
        const auto told = std::count_if(
            view.linkNotices.begin(), view.linkNotices.end(),
            [&](const std::string& notice) { return notice.find(another) != std::string::npos; });
        EXPECT_EQ(told, row.backOn == "link" ? 3 : 0);
        panel.reset();
        sampling.reset();
    }
}

/// The protocol's pauses take their time on the still clock.
class ClockPause final : public Pause {
public:
    explicit ClockPause(StillClock& clock) : m_clock(clock) {}
    void Wait(milliseconds duration) override { m_clock.Advance(duration); }

private:
    StillClock& m_clock;
};

// Three handshakes on a port that says nothing take 1.8 s: the next attempt is due a second
// after that, not at once.
TEST_F(LinkKeeping, TheNextAttemptIsDueASecondAfterTheLastOneEnded) {
    ClockPause pauses(clock);
    MakePanel({.pause = &pauses, .recorder = &recorder, .clock = &clock, .stableLinkFolder = ""});
    panel->SetLinkKeeping({true, std::chrono::seconds(600)});
    StartAndConnect();
    sampling->Start();
    channel.onWrite = nullptr;
    sampling->Tick();
    panel->RetryLink();
    ASSERT_EQ(panel->Keeper().Attempts(), 1);
    clock.Advance(milliseconds(999));
    panel->RetryLink();
    EXPECT_EQ(panel->Keeper().Attempts(), 1);
    clock.Advance(milliseconds(1));
    panel->RetryLink();
    EXPECT_EQ(panel->Keeper().Attempts(), 2);
}

TEST_F(LinkKeeping, SamplingPausesWhileLostAndGoesOnWithTheSameCounterAfter) {
    Connect();
    channel.onWrite = nullptr;
    sampling->Tick();  // lost
    const std::size_t writesBefore = Seen("write:").size();
    sampling->Tick();  // a tick still due: no exchange with the closed port
    EXPECT_EQ(Seen("write:").size(), writesBefore);
    EXPECT_EQ(Seen("notice:").size(), 0u);
    regulator.AttachTo(channel);
    clock.Advance(milliseconds(12'000));
    panel->RetryLink();
    sampling->Tick();
    // Only the two samples that were answered are plotted, one after the other.
    ASSERT_EQ(temperature.points.size(), 2u);
    EXPECT_EQ(temperature.points[1].first, 1);
    EXPECT_EQ(recorder.samples.size(), 2u);
    // The timer stopped at the loss and started again after it, and the retries with them.
    const std::vector<std::string> timers = Seen("timer-");
    EXPECT_EQ(timers, (std::vector<std::string>{"timer-start", "timer-stop", "timer-start"}));
}

TEST_F(LinkKeeping, TheNoticeNamesTheTimeOfTheLossAndTheAttempt) {
    Connect();
    channel.onWrite = nullptr;
    channel.openResult = SerialChannel::OpenResult::Busy;
    sampling->Tick();
    for (int i = 0; i < 3; ++i) {
        panel->RetryLink();
        clock.Advance(milliseconds(1000));
    }
    EXPECT_EQ(
        view.linkNotices,
        (std::vector<std::string>{"Link lost at 14:05:09 \u2014 reconnecting\u2026",
                                  "Link lost at 14:05:09 \u2014 reconnecting (attempt 1)\u2026",
                                  "Link lost at 14:05:09 \u2014 reconnecting (attempt 2)\u2026",
                                  "Link lost at 14:05:09 \u2014 reconnecting (attempt 3)\u2026"}));
    EXPECT_TRUE(view.retryTimer);
    channel.openResult = SerialChannel::OpenResult::Opened;
    regulator.AttachTo(channel);
    panel->RetryLink();
    EXPECT_EQ(view.linkNotices.back(), "");  // back with the same values: nothing to tell
    EXPECT_FALSE(view.retryTimer);
}

TEST_F(LinkKeeping, ARegulatorBackWithOtherValuesIsToldRecordedAndShownInTheFields) {
    Connect();
    const ParamsRead before = recorder.events.at(0).read;
    channel.onWrite = nullptr;
    sampling->Tick();
    regulator.params[ParamField::PG] = "99";
    regulator.params[ParamField::T] = "";
    regulator.fracBits = "8";
    regulator.lastSample = "21 128 0 0 0 ";
    regulator.AttachTo(channel);
    panel->RetryLink();

    EXPECT_EQ(view.linkNotices.back(),
              "Link back at 14:05:09; the regulator now holds other values: SET_T 250 \u2192 "
              "(empty), PG 11 \u2192 99, T_FracBits 4 \u2192 8");
    EXPECT_EQ(view.fields.at(ParamField::PG), "99");
    EXPECT_EQ(view.fields.at(ParamField::T), "");
    const RunEvent& back = recorder.events.back().kind == RunEventKind::Start
                               ? recorder.events.at(recorder.events.size() - 2)
                               : recorder.events.back();
    ASSERT_EQ(back.kind, RunEventKind::Reconnected);
    EXPECT_EQ(back.port, "COM1");
    ParamsRead expected = before;
    expected[0] = "";
    expected[1] = "99";
    expected[9] = "8";
    EXPECT_EQ(back.read, expected);
    // The new scale is the one samples are plotted with: 21 + 128/256.
    sampling->Tick();
    EXPECT_DOUBLE_EQ(temperature.points.back().second, 21.5);
}

TEST_F(LinkKeeping, AnAttemptThatBreaksOffChangesNoField) {
    Connect();
    channel.onWrite = nullptr;
    sampling->Tick();
    channel.onWrite = [](const std::string& written, FakeSerialChannel& port) {
        if (written == "CONNECT\r") port.Feed("OK!");
        if (written == "GET_ALL_PARAMS\r") port.Feed("7 7 7 ");
    };
    panel->RetryLink();
    EXPECT_EQ(view.fields.at(ParamField::T), "250");
    EXPECT_EQ(view.fields.at(ParamField::PG), "11");
    EXPECT_EQ(panel->Keeper().GetState(), State::Retrying);
    EXPECT_FALSE(channel.isOpen);
}

TEST_F(LinkKeeping, WithTheChoiceOffALostLinkEndsTheProgramAsAlways) {
    Connect();
    panel->SetLinkKeeping({});
    channel.onWrite = nullptr;
    EXPECT_THROW(sampling->Tick(), ProcessExited);
    EXPECT_EQ(Seen("message:").size(), 1u);
    EXPECT_TRUE(view.linkNotices.empty());
    EXPECT_EQ(panel->Keeper().GetState(), State::Connected);
}

// The graphs keep their history across the gap, which is marked as a pause of its own name, and
// the values read at the return are in force from the next sample on.
TEST(LinkLostTimeline, TheGapIsMarkedAndTheValuesReadComeInForce) {
    FakeRunClock clock;
    RunTimeline timeline{clock};
    ParamsRead read = {"60", "50", "2", "20", "1000", "600", "100", "10", "1000", "4"};
    timeline.AddEvent(RunEvent::Connected("COM1", read));
    timeline.AddEvent(RunEvent::Plain(RunEventKind::Start));
    for (int i = 0; i < 3; ++i)
        timeline.AddSample(20);
    timeline.AddEvent(RunEvent::Plain(RunEventKind::LinkLost));
    clock.now += 12;
    read[kReadSetPoint] = "70";
    timeline.AddEvent(RunEvent::Reconnected("COM1", read));
    timeline.AddEvent(RunEvent::Plain(RunEventKind::Start));
    timeline.AddSample(21);

    EXPECT_EQ(timeline.Markers(),
              (std::vector<TimelineMarker>{{TimelineMarker::Kind::Pause, 3, "link lost 12 s"}}));
    ASSERT_EQ(timeline.Size(), 4u);
    EXPECT_DOUBLE_EQ(timeline.SetPoints().At(2)->setPoint, 60);
    EXPECT_DOUBLE_EQ(timeline.SetPoints().At(3)->setPoint, 70);
}

}  // namespace
}  // namespace pidterm::test
