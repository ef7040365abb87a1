// Every fault the simulated regulator can show, met by the terminal's sampling path end to end:
// the control panel and the sampling controller over the real termios channel and the real
// pauses, against the built regulator-sim on a pseudo-terminal. The windows are replaced by
// the recording view, series and message boxes of the test support. A row whose fault ends the
// process runs in a forked child, whose process end reports what happened (the points plotted, the
// events, the time from the fault to the message) before it exits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ChildRun.h"
#include "CommPortsList.h"
#include "ControlPanel.h"
#include "EventLog.h"
#include "FakeOperator.h"
#include "OnlyPort.h"
#include "ParamField.h"
#include "Pause.h"
#include "PosixSerialChannel.h"
#include "RecordingMessageService.h"
#include "RecordingSeries.h"
#include "RecordingView.h"
#include "SamplingController.h"
#include "SimProcess.h"

namespace pidterm::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// What the terminal did, in order, each event with its moment.
struct TimedLog {
    std::vector<std::string> events;
    std::vector<Clock::time_point> times;

    void Add(std::string event) {
        events.push_back(std::move(event));
        times.push_back(Clock::now());
    }

    /// The moment of the n-th event (from 1) that begins with `prefix`.
    std::optional<Clock::time_point> TimeOf(std::string_view prefix, int n) const {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].rfind(prefix, 0) == 0 && --n == 0) return times[i];
        }
        return std::nullopt;
    }

    std::string Joined() const {
        std::string out;
        for (const std::string& e : events)
            out += e + "|";
        return out;
    }
};

/// The real termios channel; records its opening, closing and every write.
class RecordingChannel final : public SerialChannel {
public:
    explicit RecordingChannel(TimedLog& log) : m_log(log) {}

    OpenResult Open(const std::string& portName) override {
        m_log.Add("open");
        return m_channel.Open(portName);
    }
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        m_channel.Write(bytes, count);
        m_log.Add("write:" + Printable(std::string(reinterpret_cast<const char*>(bytes), count)));
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        return m_channel.Read(buffer, count);
    }
    void PurgeReceive() override { m_channel.PurgeReceive(); }
    void Close() override {
        m_log.Add("close");
        m_channel.Close();
    }

private:
    TimedLog& m_log;
    PosixSerialChannel m_channel;
};

/// The write whose answer is the fault: a prefix of its event and its occurrence (from 1).
struct Fault {
    std::string write;
    int occurrence = 0;
};

/// The terminal without windows, offered the one port. In a child its process end prints
/// Report() and ends the process for real; in the test's own process it throws ProcessExited, so
/// a row that should end nothing fails instead of taking the test program down.
struct Terminal final : ProcessEnd {
    Terminal(const std::string& port, bool inChild, Fault fault = {})
        : inChild(inChild),
          fault(std::move(fault)),
          panel({channel, pause, *this, messages, ports, OnlyPort(port)}, view),
          sampling(panel, view, {temperature, proportional, integral, derivative}) {
        panel.Start();
    }

    [[noreturn]] void Exit(int code) override {
        if (!inChild) throw ProcessExited{code};
        std::fprintf(stderr, "%s", Report("exit(" + std::to_string(code) + ")").c_str());
        std::fflush(stderr);
        std::_Exit(code);
    }

    /// How it ended, the X of each series' points, the time from the fault to the first
    /// message (-1 without either) and the events, one line each.
    std::string Report(const std::string& end) const {
        std::ostringstream out;
        out << "end:" << end << "\npoints:" << Points()
            << "\nfault-to-message-ms:" << FaultToMessageMs() << "\nevents:" << log.Joined()
            << "\n";
        return out.str();
    }

    const bool inChild;
    const Fault fault;
    TimedLog log;
    RecordingChannel channel{log};
    ThreadPause pause;
    RecordingMessageService messages{log};
    CommPortsList ports;
    RecordingView view{log};
    RecordingSeries temperature, proportional, integral, derivative;
    ControlPanel panel;
    SamplingController sampling;

private:
    std::string Points() const {
        std::string out;
        const std::pair<const char*, const RecordingSeries*> all[] = {
            {"T", &temperature}, {"P", &proportional}, {"I", &integral}, {"D", &derivative}};
        for (const auto& [name, series] : all) {
            out += std::string(out.empty() ? "" : " ") + name + ":";
            for (std::size_t i = 0; i < series->points.size(); ++i) {
                const auto x = static_cast<long long>(series->points[i].first);
                out += (i ? "," : "") + std::to_string(x);
            }
        }
        return out;
    }

    long long FaultToMessageMs() const {
        const auto faultTime = log.TimeOf("write:" + fault.write, fault.occurrence);
        const auto message = log.TimeOf("message:", 1);
        if (!faultTime || !message) return -1;
        return std::chrono::duration_cast<milliseconds>(*message - *faultTime).count();
    }
};

/// The report's lines by their names.
std::map<std::string, std::string> ParseReport(const std::string& text) {
    std::map<std::string, std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return lines;
}

/// The points of `n` good samples on each of the four series.
std::string PointsOf(int n) {
    std::string xs;
    for (int i = 0; i < n; ++i)
        xs += (i ? "," : "") + std::to_string(i);
    return "T:" + xs + " P:" + xs + " I:" + xs + " D:" + xs;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const std::map<ParamField, std::string> kDefaults = {
    {ParamField::T, "60"},   {ParamField::PG, "50"},   {ParamField::IG, "2"},
    {ParamField::DG, "20"},  {ParamField::PL, "1000"}, {ParamField::IL, "600"},
    {ParamField::DL, "100"}, {ParamField::RR, "10"},   {ParamField::PWM, "1000"},
};

/// What a save writes in the rows that save: every value changed.
const std::map<ParamField, std::string> kSaved = {
    {ParamField::T, "75"},  {ParamField::PG, "40"},  {ParamField::IG, "3"},
    {ParamField::DG, "21"}, {ParamField::PL, "900"}, {ParamField::IL, "500"},
    {ParamField::DL, "90"}, {ParamField::RR, "5"},   {ParamField::PWM, "255"},
};

/// What the regulator holds after a save whose first `n` commands it stored.
std::map<ParamField, std::string> SavedFirst(std::size_t n) {
    std::map<ParamField, std::string> held = kDefaults;
    for (std::size_t i = 0; i < n; ++i)
        held[kSaveOrder[i].field] = kSaved.at(kSaveOrder[i].field);
    return held;
}

// The port is closed before the recorder may wait for the disk and the message comes; the
// link's own stop and close after the message find nothing left to do.
const std::string kLost =
    "timer-stop|close|timer-stop|message:The communication is lost!/Commincation Error!|close|";
const std::string kCannotConnect =
    "message:Cann't communicate with device/Commincation Error!|close|";

/// What the operator does in a row, after the terminal has started.
enum class Script {
    Sample,                     ///< connect, START, `ticks` ticks of Timer1, STOP
    SampleThenSave,             ///< as Sample, then save kSaved
    SaveRightAfterConnecting,   ///< connect, then save kSaved at once
    ConnectAgainAfterARestart,  ///< connect, restart the simulator without its fault, connect
                                ///< again, then as Sample
};

struct FaultRow {
    const char* name;
    std::vector<std::string> simArgs;
    Script script = Script::Sample;
    int ticks = 2;
    bool endsTheProcess = false;  ///< exit code 1 after kLost; otherwise the script runs out
    int plotted = 2;              ///< the good samples: each series holds exactly their points
    int connectWrites = 1;        ///< CONNECT commands written in all
    Fault fault = {};             ///< none: no time is measured
    milliseconds faultToMessageBound = milliseconds(0);  ///< 0: not bounded
    std::string shows = {};  ///< events that must appear in this order; empty: no message at all
    std::map<ParamField, std::string> heldAfterwards = {};  ///< read back at the end, if any
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

const FaultRow kRows[] = {
    // Eleven read time-outs after the 170 ms pause: about 1.27 s.
    {.name = "SilentAfterTwoSamples",
     .simArgs = {"--silent-after", "2"},
     .ticks = 3,
     .endsTheProcess = true,
     .fault = {"GET\\r", 3},
     .faultToMessageBound = milliseconds(3000),
     .shows = kLost},
    // The pause, then eleven reads that each deliver nothing at once.
    {.name = "HangupAfterTwoSamples",
     .simArgs = {"--hangup-after", "2"},
     .ticks = 3,
     .endsTheProcess = true,
     .fault = {"GET\\r", 3},
     .faultToMessageBound = milliseconds(1000),
     .shows = kLost},
    {.name = "LongTokenInTheThirdSample",
     .simArgs = {"--long-token-at", "3"},
     .ticks = 3,
     .endsTheProcess = true,
     .fault = {"GET\\r", 3},
     .faultToMessageBound = milliseconds(1000),
     .shows = kLost},
    // SET_T, RR and PG were acknowledged and stay stored; no re-read follows.
    {.name = "BadAckAtTheFourthValueOfASave",
     .simArgs = {"--bad-ack", "4"},
     .script = Script::SampleThenSave,
     .endsTheProcess = true,
     .fault = {"IG ", 1},
     .faultToMessageBound = milliseconds(1000),
     .shows = kLost,
     .heldAfterwards = SavedFirst(3)},
    // The line feed stays unread and heads the first acknowledgement, so the terminal gives up
    // on a value the regulator has stored.
    {.name = "LineFeedAfterTheParametersThenASave",
     .simArgs = {"--lf-after-params"},
     .script = Script::SaveRightAfterConnecting,
     .ticks = 0,
     .endsTheProcess = true,
     .plotted = 0,
     .fault = {"SET_T ", 1},
     .faultToMessageBound = milliseconds(1000),
     .shows = kLost,
     .heldAfterwards = SavedFirst(1)},
    // A sample purges the line feed first, so the save that follows is acknowledged.
    {.name = "LineFeedAfterTheParametersPurgedByASample",
     .simArgs = {"--lf-after-params"},
     .script = Script::SampleThenSave,
     .heldAfterwards = kSaved},
    {.name = "ConnectOnTheThirdAttempt",
     .simArgs = {"--connect-on-attempt", "3"},
     .connectWrites = 3},
    // The first connection fails after three attempts; the terminal stays up and connects to the
    // restarted simulator at the first attempt.
    {.name = "NeverConnectThenRestartedWithoutIt",
     .simArgs = {"--never-connect"},
     .script = Script::ConnectAgainAfterARestart,
     .connectWrites = 4,
     .fault = {"CONNECT\\r", 1},
     .shows = kCannotConnect + "open|"},
    // Every answer comes 80 ms after the sample's pause and 30 ms after a save command's; the
    // reads wait for it.
    {.name = "LatencyBeyondTheSampleAndSavePauses",
     .simArgs = {"--latency", "250"},
     .script = Script::SampleThenSave,
     .heldAfterwards = kSaved},
};

class FaultEndToEnd : public testing::TestWithParam<FaultRow> {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pidterm-faults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_port = (m_dir / "regulator").string();
        std::vector<std::string> args = GetParam().simArgs;
        args.insert(args.end(), {"--link", m_port});
        m_sim.emplace(args);
        ASSERT_FALSE(m_sim->PortPath().empty());
    }
    void TearDown() override {
        m_sim.reset();
        fs::remove_all(m_dir);
    }

    /// The same port served by a simulator without faults.
    void RestartWithoutFaults() {
        m_sim->Stop();
        m_sim.reset();
        m_sim.emplace(std::vector<std::string>{"--link", m_port});
    }

    void RunScript(Terminal& t) {
        const Script script = GetParam().script;
        t.panel.Connect();
        if (script == Script::ConnectAgainAfterARestart) {
            RestartWithoutFaults();
            t.panel.Connect();
        }
        if (script != Script::SaveRightAfterConnecting) {
            t.sampling.Start();
            for (int i = 0; i < GetParam().ticks; ++i)
                t.sampling.Tick();
            t.sampling.Stop();
        }
        if (script == Script::SampleThenSave || script == Script::SaveRightAfterConnecting) {
            t.view.fields = kSaved;
            t.panel.Save();
        }
    }

    /// The script in a child that must end the process; its report and exit code.
    std::map<std::string, std::string> RunToTheEnd(int& exitCode) {
        const ChildEnd end = RunInChild(
            [this] {
                Terminal t(m_port, true, GetParam().fault);
                RunScript(t);
                std::fprintf(stderr, "%s", t.Report("returned").c_str());
            },
            std::chrono::seconds(30));
        EXPECT_FALSE(end.timedOut) << "the terminal hung:\n" << end.stderrText;
        exitCode = end.exited ? end.code : -1;
        return ParseReport(end.stderrText);
    }

    /// The script in this process; its report.
    std::map<std::string, std::string> RunHere() {
        Terminal t(m_port, false, GetParam().fault);
        try {
            RunScript(t);
        } catch (const ProcessExited& exited) {
            return ParseReport(t.Report("exit(" + std::to_string(exited.code) + ")"));
        }
        return ParseReport(t.Report("returned"));
    }

    /// What the regulator holds now, as a fresh terminal reads it.
    std::map<ParamField, std::string> ReadBack() {
        Terminal t(m_port, false);
        t.panel.Connect();
        return t.view.fields;
    }

    fs::path m_dir;
    std::string m_port;
    std::optional<SimProcess> m_sim;
};

TEST_P(FaultEndToEnd, EndsAsTheLinkRulesSayAndPlotsOnlyTheGoodSamples) {
    const FaultRow& row = GetParam();
    int exitCode = kChildBodyReturned;
    auto report = row.endsTheProcess ? RunToTheEnd(exitCode) : RunHere();
    const std::string& events = report["events"];
    SCOPED_TRACE("events: " + events);

    EXPECT_EQ(report["end"], row.endsTheProcess ? "exit(1)" : "returned");
    EXPECT_EQ(report["points"], PointsOf(row.plotted));
    EXPECT_EQ(Count(events, "write:CONNECT\\r"), row.connectWrites);
    if (row.shows.empty()) {
        EXPECT_EQ(Count(events, "message:"), 0);
    } else {
        EXPECT_NE(events.find(row.shows), std::string::npos) << "expected " << row.shows;
    }
    if (row.endsTheProcess) {
        EXPECT_EQ(exitCode, 1);
        // The port is closed, the message shown, and only then the process ended; no command
        // follows the one whose answer broke.
        EXPECT_TRUE(events.ends_with(row.shows));
        const std::size_t lastWrite = events.rfind("write:");
        ASSERT_NE(lastWrite, std::string::npos);
        EXPECT_EQ(events.compare(lastWrite + 6, row.fault.write.size(), row.fault.write), 0);
    }
    if (!row.fault.write.empty()) {
        const long long ms = std::stoll(report["fault-to-message-ms"]);
        std::printf("[ measured ] %s: %lld ms from the fault to the message\n", row.name, ms);
        RecordProperty("fault_to_message_ms", std::to_string(ms));
        EXPECT_GE(ms, 0);
        if (row.faultToMessageBound.count() > 0) {
            EXPECT_LT(ms, row.faultToMessageBound.count());
        }
    }
    if (!row.heldAfterwards.empty()) {
        EXPECT_EQ(ReadBack(), row.heldAfterwards);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFault, FaultEndToEnd, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FaultRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pidterm::test
