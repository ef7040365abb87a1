// A run kept after a lost link, end to end: the control panel, the sampling and the recorder over
// the real termios channel, against the built regulator-sim on a pseudo-terminal reached through
// its link path. The simulator is killed and started again on the same path, comes back holding
// other values, comes back under another device name, or never comes back. The soak repeats the
// drop and the return many times with the protocol's pauses shortened (the simulator answers at
// once) and checks that nothing leaks and no recorded row is lost, doubled or out of order.
//
// PIDTERM_RECONNECT_CYCLES sets the soak's cycles (20 by default, so a test run stays short);
// each test prints its figures on stdout.

#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "CommPortsList.h"
#include "ControlPanel.h"
#include "EventLog.h"
#include "FakeOperator.h"
#include "FileRunRecorder.h"
#include "OnlyPort.h"
#include "Pause.h"
#include "PosixSerialChannel.h"
#include "RecordingClock.h"
#include "RecordingFileSystem.h"
#include "RecordingMessageService.h"
#include "RecordingSeries.h"
#include "RecordingView.h"
#include "RegulatorProtocol.h"
#include "SamplingController.h"
#include "SimProcess.h"
#include "TempFolder.h"

namespace pidterm::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// The protocol's pauses divided by `divisor`: for a simulator that answers at once.
class ShortPause final : public Pause {
public:
    explicit ShortPause(int divisor) : m_divisor(divisor) {}
    void Wait(milliseconds duration) override { std::this_thread::sleep_for(duration / m_divisor); }

private:
    int m_divisor;
};

/// The terminal without windows, keeping its run after a lost link, recording into `folder`.
struct KeptTerminal final : ProcessEnd {
    KeptTerminal(const std::string& port, const std::string& folder, Pause& pause,
                 std::chrono::seconds giveUpAfter, const std::string& stableLinkFolder = {},
                 bool inChild = false)
        : inChild(inChild),
          recorder(folder, {*files, clock}),
          panel(Services(port, pause, stableLinkFolder), view),
          sampling(panel, view, {temperature, proportional, integral, derivative}) {
        panel.SetLinkKeeping({true, giveUpAfter});
        panel.Start();
    }

    ControlPanel::Services Services(const std::string& port, Pause& pause,
                                    const std::string& stableLinkFolder) {
        ControlPanel::Services services{channel, pause,          *this,    messages,
                                        ports,   OnlyPort(port), &recorder};
        services.clock = &clock;
        services.stableLinkFolder = stableLinkFolder;
        // As the program makes them: each attempt on a worker with a channel of its own.
        services.attemptChannels = [] { return std::make_unique<PosixSerialChannel>(); };
        return services;
    }

    [[noreturn]] void Exit(int code) override {
        if (!inChild) throw ProcessExited{code};
        std::fprintf(stderr, "events:%s\n", log.Joined().c_str());
        std::fflush(stderr);
        std::_Exit(code);
    }

    /// Calls RetryLink as the panel's retry timer would, more often than once a second (the
    /// attempts keep their own pace), until the link is back; false after `limit`.
    bool RetryUntilBack(milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (panel.Keeper().IsLost()) {
            if (Clock::now() > end) return false;
            panel.RetryLink();
            if (panel.Keeper().IsLost()) std::this_thread::sleep_for(milliseconds(20));
        }
        return true;
    }

    const bool inChild;
    EventLog log;
    PosixSerialChannel channel;
    RecordingMessageService messages{log};
    CommPortsList ports;
    RecordingView view{log};
    RecordingSeries temperature, proportional, integral, derivative;
    std::unique_ptr<RecordingFileSystem> files = MakeSystemRecordingFileSystem();
    SystemRecordingClock clock;
    FileRunRecorder recorder;
    ControlPanel panel;
    SamplingController sampling;
};

/// A recording's sample rows (the graphs' X of each) and events (the first word of each).
struct RecordedFile {
    std::vector<long long> samples;
    std::vector<std::string> events;
    std::vector<std::string> eventRows;

    static RecordedFile Only(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u) << "one run, one file";
        return files.empty() ? RecordedFile() : RecordedFile(files.front());
    }

    RecordedFile() = default;
    explicit RecordedFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            const std::size_t eventAt = line.rfind(',');
            const std::string event = line.substr(eventAt + 1);
            if (event.empty()) {
                std::istringstream row(line);
                std::string field;
                for (int i = 0; i < 3; ++i)
                    std::getline(row, field, ',');
                samples.push_back(std::stoll(field));
            } else {
                events.push_back(event.substr(0, event.find(' ')));
                eventRows.push_back(event);
            }
        }
    }
};

std::vector<std::string> SimArgs(const fs::path& link, const std::string& flash = {}) {
    std::vector<std::string> args{"--link", link.string()};
    if (!flash.empty()) args.insert(args.end(), {"--flash", flash});
    return args;
}

int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

// Kills the simulator and takes its name away, as a pulled adapter does. A killed simulator
// leaves its link behind, and the kernel hands the device number it had to the next program
// that opens a pseudo-terminal, which with tests running side by side may be another
// simulator: through the stale link the terminal would be back at once, on the wrong one.
void Unplug(std::unique_ptr<SimProcess>& sim, const fs::path& name) {
    sim.reset();
    std::error_code ignored;
    fs::remove(name, ignored);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class ReconnectEndToEnd : public testing::Test {
protected:
    TempFolder temp;
    const fs::path link = temp.Path() / "regulator";
    const std::string folder = (temp.Path() / "recordings").string();
};

// The real pauses: what the operator waits from the port's return to the next sample.
TEST_F(ReconnectEndToEnd, TheSimulatorKilledAndStartedAgainOnTheSamePathIsReconnected) {
    ThreadPause pause;
    auto sim = std::make_unique<SimProcess>(SimArgs(link));
    ASSERT_FALSE(sim->PortPath().empty());
    KeptTerminal terminal(link.string(), folder, pause, std::chrono::seconds(60));
    terminal.panel.Connect();
    terminal.sampling.Start();
    std::vector<double> reconnectMs;
    const int cycles = 8;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        terminal.sampling.Tick();
        terminal.sampling.Tick();
        Unplug(sim, link);  // the slave hangs up
        terminal.sampling.Tick();
        ASSERT_TRUE(terminal.panel.Keeper().IsLost());
        terminal.panel.RetryLink();  // nothing there to answer
        // The port comes back at any moment of the retry second.
        std::this_thread::sleep_for(milliseconds(cycle * 1000 / cycles));
        sim = std::make_unique<SimProcess>(SimArgs(link));
        ASSERT_FALSE(sim->PortPath().empty());
        const auto back = Clock::now();
        ASSERT_TRUE(terminal.RetryUntilBack(milliseconds(10'000)));
        reconnectMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - back).count());
    }
    terminal.sampling.Tick();
    terminal.panel.Report(RunEvent::Plain(RunEventKind::End));

    EXPECT_TRUE(terminal.log.events.empty() ||
                std::none_of(terminal.log.events.begin(), terminal.log.events.end(),
                             [](const std::string& e) { return e.starts_with("message:"); }));
    const RecordedFile file = RecordedFile::Only(folder);
    ASSERT_EQ(file.samples.size(), static_cast<std::size_t>(2 * cycles + 1));
    for (std::size_t i = 0; i < file.samples.size(); ++i)
        EXPECT_EQ(file.samples[i], static_cast<long long>(i));
    EXPECT_EQ(std::count(file.events.begin(), file.events.end(), "LINK_LOST"), cycles);
    EXPECT_EQ(std::count(file.events.begin(), file.events.end(), "RECONNECTED"), cycles);
    const double worst = *std::max_element(reconnectMs.begin(), reconnectMs.end());
    std::printf(
        "reconnect after the port's return, real pauses, %d cycles: median %.0f ms, "
        "worst %.0f ms\n",
        cycles, Median(reconnectMs), worst);
    EXPECT_LT(worst, 5000);  // loose: the figure is the measurement, printed above
}

// A second simulator on the same flash file takes a new PG while the terminal's is down.
TEST_F(ReconnectEndToEnd, ARegulatorBackWithOtherValuesIsToldRecordedAndShown) {
    ShortPause pause(10);
    const std::string flash = (temp.Path() / "flash.txt").string();
    auto sim = std::make_unique<SimProcess>(SimArgs(link, flash));
    KeptTerminal terminal(link.string(), folder, pause, std::chrono::seconds(60));
    terminal.panel.Connect();
    terminal.sampling.Start();
    terminal.sampling.Tick();
    const std::string pgBefore = terminal.view.fields.at(ParamField::PG);
    Unplug(sim, link);
    terminal.sampling.Tick();
    ASSERT_TRUE(terminal.panel.Keeper().IsLost());
    {
        const fs::path other = temp.Path() / "other";
        SimProcess writer(SimArgs(other, flash));
        EventLog log;
        PosixSerialChannel channel;
        FakeOperator operatorSide(log);
        ThrowingProcessEnd end;
        ShortPause fast(10);
        RegulatorProtocol protocol(channel, fast, operatorSide, end);
        ASSERT_TRUE(protocol.ConnectRegulator(other.string()));
        operatorSide.fields[ParamField::PG] = pgBefore == "77" ? "78" : "77";
        protocol.SaveParams();
        channel.Close();
    }
    sim = std::make_unique<SimProcess>(SimArgs(link, flash));
    ASSERT_TRUE(terminal.RetryUntilBack(milliseconds(10'000)));
    terminal.sampling.Tick();
    terminal.panel.Report(RunEvent::Plain(RunEventKind::End));

    const std::string pgAfter = pgBefore == "77" ? "78" : "77";
    EXPECT_EQ(terminal.view.fields.at(ParamField::PG), pgAfter);
    ASSERT_FALSE(terminal.view.linkNotices.empty());
    EXPECT_NE(terminal.view.linkNotices.back().find("PG " + pgBefore + " \u2192 " + pgAfter),
              std::string::npos)
        << terminal.view.linkNotices.back();
    const RecordedFile file = RecordedFile::Only(folder);
    const auto reconnected = std::find(file.events.begin(), file.events.end(), "RECONNECTED");
    ASSERT_NE(reconnected, file.events.end());
    const std::string& row =
        file.eventRows[static_cast<std::size_t>(reconnected - file.events.begin())];
    EXPECT_NE(row.find(" PG=" + pgAfter + " "), std::string::npos) << row;
    EXPECT_EQ(file.samples, (std::vector<long long>{0, 1}));
}

// The device comes back under another name (as a re-plugged USB adapter may): its node goes
// away with the adapter and a new one appears, and the port's stable link, found at connecting,
// leads to it. The nodes are links of the test's own, so that no device number another test's
// simulator takes meanwhile can answer in its place.
TEST_F(ReconnectEndToEnd, ThePortBackUnderAnotherNameIsReachedThroughItsStableLink) {
    ShortPause pause(10);
    const fs::path byId = temp.Path() / "by-id";
    fs::create_directories(byId);
    const fs::path stable = byId / "usb-Vorlix_Regulator_0001-if00";
    const fs::path firstNode = temp.Path() / "ttyUSB0";
    const fs::path secondNode = temp.Path() / "ttyUSB1";
    auto sim = std::make_unique<SimProcess>(SimArgs(stable));
    ASSERT_FALSE(sim->PortPath().empty());
    fs::create_symlink(sim->PortPath(), firstNode);
    KeptTerminal terminal(firstNode.string(), folder, pause, std::chrono::seconds(60),
                          byId.string());
    terminal.panel.Connect();
    terminal.sampling.Start();
    terminal.sampling.Tick();
    Unplug(sim, firstNode);
    fs::remove(stable);  // the system takes the stable link away with the node
    terminal.sampling.Tick();
    ASSERT_TRUE(terminal.panel.Keeper().IsLost());
    terminal.panel.RetryLink();  // neither name leads anywhere yet
    ASSERT_TRUE(terminal.panel.Keeper().IsLost());
    sim = std::make_unique<SimProcess>(SimArgs(stable));
    ASSERT_FALSE(sim->PortPath().empty());
    fs::create_symlink(sim->PortPath(), secondNode);
    ASSERT_TRUE(terminal.RetryUntilBack(milliseconds(10'000)));
    terminal.sampling.Tick();
    terminal.panel.Report(RunEvent::Plain(RunEventKind::End));
    const RecordedFile file = RecordedFile::Only(folder);
    EXPECT_EQ(file.samples, (std::vector<long long>{0, 1}));
    const auto reconnected = std::find(file.events.begin(), file.events.end(), "RECONNECTED");
    ASSERT_NE(reconnected, file.events.end());
    EXPECT_NE(file.eventRows[static_cast<std::size_t>(reconnected - file.events.begin())].find(
                  "port=" + stable.string()),
              std::string::npos);
}

// The regulator powered off behind an adapter that stays: the port opens and says nothing.
// "Stop trying" in the middle of an attempt's handshakes cuts it short, its channel is closed,
// and nothing of the attempt outlives the terminal (the sanitizers' build sees a use after free).
TEST_F(ReconnectEndToEnd, StopTryingDuringAnAttemptOnASilentPortEndsItAndClosesItsChannel) {
    ShortPause pause(10);
    auto sim = std::make_unique<SimProcess>(SimArgs(link));
    auto terminal =
        std::make_unique<KeptTerminal>(link.string(), folder, pause, std::chrono::seconds(60));
    terminal->panel.Connect();
    terminal->sampling.Start();
    terminal->sampling.Tick();
    Unplug(sim, link);
    terminal->sampling.Tick();
    ASSERT_TRUE(terminal->panel.Keeper().IsLost());
    std::vector<std::string> args = SimArgs(link);
    args.push_back("--never-connect");
    sim = std::make_unique<SimProcess>(args);
    ASSERT_FALSE(sim->PortPath().empty());
    const int lostFds = OpenDescriptors();

    auto called = Clock::now();
    terminal->panel.RetryLink();  // the attempt starts on its worker
    const double retryMs = std::chrono::duration<double, std::milli>(Clock::now() - called).count();
    std::this_thread::sleep_for(milliseconds(400));  // into its handshakes
    EXPECT_EQ(OpenDescriptors(), lostFds + 1) << "the attempt's port is open";
    called = Clock::now();
    EXPECT_THROW(terminal->panel.StopTrying(), ProcessExited);
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - called).count();
    EXPECT_EQ(OpenDescriptors(), lostFds) << "the attempt's port is closed";
    terminal.reset();
    std::printf("silent port: RetryLink returned after %.1f ms, Stop trying after %.1f ms\n",
                retryMs, stopMs);
}

// In a child, so that the real end of the process is seen: the message after the time allowed,
// exit code 1, and the recording complete up to LINK_LOST on the disk.
TEST_F(ReconnectEndToEnd, APortThatNeverComesBackEndsAfterTheChosenTimeWithTheFileSynced) {
    auto sim = std::make_unique<SimProcess>(SimArgs(link));
    const ChildEnd end = RunInChild(
        [&] {
            ShortPause pause(10);
            KeptTerminal terminal(link.string(), folder, pause, std::chrono::seconds(3), {}, true);
            terminal.panel.Connect();
            terminal.sampling.Start();
            terminal.sampling.Tick();
            terminal.sampling.Tick();
            Unplug(sim, link);
            terminal.sampling.Tick();
            const auto lost = Clock::now();
            terminal.RetryUntilBack(milliseconds(20'000));
            std::fprintf(
                stderr, "not ended after %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<milliseconds>(Clock::now() - lost).count()));
        },
        milliseconds(30'000));
    ASSERT_TRUE(end.exited) << end.stderrText;
    EXPECT_EQ(end.code, 1) << end.stderrText;
    EXPECT_NE(end.stderrText.find("message:The communication is lost!/Commincation Error!"),
              std::string::npos)
        << end.stderrText;
    const RecordedFile file = RecordedFile::Only(folder);
    EXPECT_EQ(file.samples, (std::vector<long long>{0, 1}));
    ASSERT_FALSE(file.events.empty());
    EXPECT_EQ(file.events.back(), "LINK_LOST");
}

TEST_F(ReconnectEndToEnd, ManyDropsAndReturnsLeakNothingAndLoseNoRow) {
    const char* wanted = std::getenv("PIDTERM_RECONNECT_CYCLES");
    const int cycles = wanted != nullptr ? std::max(1, std::atoi(wanted)) : 20;
    ShortPause pause(10);
    auto sim = std::make_unique<SimProcess>(SimArgs(link));
    KeptTerminal terminal(link.string(), folder, pause, std::chrono::seconds(60));
    terminal.log.recording = false;
    terminal.panel.Connect();
    terminal.sampling.Start();
    const int warmUp = std::min(10, cycles);
    int fdsAfterWarmUp = 0;
    long rssAfterWarmUp = 0;
    std::vector<double> reconnectMs;
    const auto started = Clock::now();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == warmUp) {
            fdsAfterWarmUp = OpenDescriptors();
            rssAfterWarmUp = ResidentKilobytes();
        }
        terminal.sampling.Tick();
        terminal.sampling.Tick();
        Unplug(sim, link);
        terminal.sampling.Tick();
        ASSERT_TRUE(terminal.panel.Keeper().IsLost()) << cycle;
        sim = std::make_unique<SimProcess>(SimArgs(link));
        const auto back = Clock::now();
        ASSERT_TRUE(terminal.RetryUntilBack(milliseconds(10'000))) << cycle;
        reconnectMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - back).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    terminal.sampling.Tick();
    const int fdsAtEnd = OpenDescriptors();
    const long rssAtEnd = ResidentKilobytes();
    terminal.panel.Report(RunEvent::Plain(RunEventKind::End));

    const RecordedFile file = RecordedFile::Only(folder);
    const auto expectedSamples = static_cast<std::size_t>(2 * cycles + 1);
    EXPECT_EQ(terminal.temperature.points.size(), expectedSamples);
    ASSERT_EQ(file.samples.size(), expectedSamples);
    for (std::size_t i = 0; i < file.samples.size(); ++i)
        ASSERT_EQ(file.samples[i], static_cast<long long>(i)) << "row " << i;
    EXPECT_EQ(std::count(file.events.begin(), file.events.end(), "LINK_LOST"), cycles);
    EXPECT_EQ(std::count(file.events.begin(), file.events.end(), "RECONNECTED"), cycles);
    if (cycles > warmUp) {
        EXPECT_EQ(fdsAtEnd, fdsAfterWarmUp);
        EXPECT_LT(rssAtEnd - rssAfterWarmUp, 4096) << "kB";
    }
    std::printf(
        "%d drop/return cycles in %.1f s (pauses /10): 0 crashes, %zu samples recorded "
        "in order, fds %d -> %d, RSS %ld -> %ld kB, reconnect median %.0f ms, worst "
        "%.0f ms\n",
        cycles, seconds, file.samples.size(), fdsAfterWarmUp, fdsAtEnd, rssAfterWarmUp, rssAtEnd,
        Median(reconnectMs), *std::max_element(reconnectMs.begin(), reconnectMs.end()));
}

}  // namespace
}  // namespace pidterm::test
