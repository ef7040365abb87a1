// The window's thread while a kept link is retried on a port that stays but says nothing (a
// regulator powered off behind an adapter that stays plugged): a pseudo-terminal whose other end
// is held open and never answers. The control panel, the real termios channel and the real pauses;
// RetryLink is called every 100 ms as the retry timer calls it, for 8 s. Reported: the longest
// call (the longest the window cannot repaint or take "Stop trying"), the share of the time the
// thread was free, and the attempts made. /0: the attempts on the window's thread, as they were
// made before; /1: on a worker with a channel of their own, as the program makes them. Linux only.
//
//     build/bench/reconnect_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "CommPortsList.h"
#include "ControlPanel.h"
#include "EventLog.h"
#include "FakeOperator.h"
#include "Pause.h"
#include "PortDiscovery.h"
#include "PosixSerialChannel.h"
#include "RecordingMessageService.h"
#include "RecordingView.h"
#include "SystemSerialChannel.h"

namespace {

using namespace pidterm;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// The master side of a pseudo-terminal, answering as the regulator until told to fall silent;
/// it stays open either way, so the port never goes away.
class SilentAfterConnect {
public:
    SilentAfterConnect() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_port = ptsname(m_master);
        m_thread = std::thread([this] { Serve(); });
    }
    ~SilentAfterConnect() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_master >= 0) close(m_master);
    }

    const std::string& Port() const { return m_port; }
    std::atomic<bool> silent{false};

private:
    void Serve() {
        std::string command;
        while (!m_stop) {
            pollfd fd{m_master, POLLIN, 0};
            if (poll(&fd, 1, 20) <= 0) continue;
            char byte = 0;
            if (read(m_master, &byte, 1) != 1) {
                // No slave open (the terminal closed the port at the loss): wait for it.
                std::this_thread::sleep_for(milliseconds(10));
                continue;
            }
            if (byte != '\r') {
                command += byte;
                continue;
            }
            if (!silent) Answer(command);
            command.clear();
        }
    }
    void Answer(const std::string& command) {
        std::string answer;
        if (command == "CONNECT") answer = "OK!";
        if (command == "GET_ALL_PARAMS") answer = "60 50 2 20 1000 600 100 10 1000 4 ";
        if (command == "GET") answer = "20 0 0 0 0 ";
        if (!answer.empty()) (void)!write(m_master, answer.data(), answer.size());
    }

    int m_master = -1;
    std::string m_port;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The pseudo-terminal alone, none of the machine's ports.
PortDiscoveryOptions Only(const std::string& port) {
    PortDiscoveryOptions options;
    options.sysRoot = "/nonexistent/pidterm-sys";
    options.devRoot = "/nonexistent/pidterm-dev";
    options.extraPorts = port;
    return options;
}

struct NoEnd final : ProcessEnd {
    [[noreturn]] void Exit(int) override { std::abort(); }
};

void BM_RetryOnASilentPort(benchmark::State& state) {
    SilentAfterConnect regulator;
    if (regulator.Port().empty()) return state.SkipWithError("no pseudo-terminal");
    test::EventLog log;
    log.recording = false;
    PosixSerialChannel channel;
    ThreadPause pause;
    NoEnd end;
    test::RecordingMessageService messages{log};
    CommPortsList ports;
    test::RecordingView view{log};
    ControlPanel::Services services{channel, pause, end, messages, ports, Only(regulator.Port())};
    services.stableLinkFolder = "";
    if (state.range(0) == 1) services.attemptChannels = MakeSystemSerialChannel;
    ControlPanel panel(services, view);
    panel.SetLinkKeeping({true, std::chrono::seconds(3600)});
    panel.Start();
    panel.Connect();
    regulator.silent = true;
    (void)panel.TakeSample();  // lost: the run is kept
    if (!panel.Keeper().IsLost()) return state.SkipWithError("the link was not lost");

    const auto period = milliseconds(100);  // the retry timer's
    const auto measured = std::chrono::seconds(8);
    double longest = 0;
    double busy = 0;
    double total = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto next = begin;
        while (Clock::now() - begin < measured) {
            std::this_thread::sleep_until(next);
            const auto called = Clock::now();
            panel.RetryLink();
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - called).count();
            longest = std::max(longest, ms);
            busy += ms;
            next = std::max(next + period, Clock::now());
        }
        total += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["free_share"] = total > 0 ? 1 - busy / total : 0;
    state.counters["attempts"] = panel.Keeper().Attempts();
}
BENCHMARK(BM_RetryOnASilentPort)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
