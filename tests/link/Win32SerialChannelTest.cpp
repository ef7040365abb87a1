// The Win32 channel against a real serial port. The tests that need a regulator read where it is
// from the environment, as scripts/test-windows sets it up under Wine: PIDTERM_SIM_PORT and
// PIDTERM_SIM_HIGH_PORT name two COM ports (one below COM10, one above) leading to the same
// regulator-sim, and PIDTERM_SIM_MODE says how that simulator behaves:
//   answering  answers everything
//   stopped    is stopped: it neither answers nor takes what is written to it
//   hangup     answers one sample, then hangs up the line on the next GET
//   returning  as hangup, reached through a link path; once it has ended, a second simulator
//              that answers everything is started on the same path 3 s later, as an
//              adapter that is unplugged and plugged in again comes back under its COM name
// Without them those tests are skipped.

#include "Win32SerialChannel.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FakeOperator.h"
#include "RegulatorProtocol.h"

namespace pidterm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Events = std::vector<std::string>;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool RunningOnWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void Send(SerialChannel& channel, const std::string& bytes) {
    channel.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(Win32ChannelDevicePath, NamesEveryPortInTheDeviceNamespace) {
    const struct {
        const char* listed;
        const char* opened;
    } cases[] = {
        {"COM1", "\\\\.\\COM1"},     {"COM9", "\\\\.\\COM9"},
        {"COM10", "\\\\.\\COM10"},  // found only with the prefix
        {"COM256", "\\\\.\\COM256"}, {"\\\\.\\COM12", "\\\\.\\COM12"},  // already prefixed: kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Win32SerialChannel::DevicePath(c.listed), c.opened) << c.listed;
    }
}

TEST(Win32ChannelOpen, MissingPortIsBusy) {
    Win32SerialChannel channel;
    EXPECT_EQ(channel.Open("PIDTERM-NO-SUCH-PORT"), SerialChannel::OpenResult::Busy);
}

// The channel reports the refusal and keeps the device open; the protocol closes it.
TEST(Win32ChannelOpen, DeviceThatIsNoSerialPortIsRefusedAndClosed) {
    Win32SerialChannel channel;
    EXPECT_EQ(channel.Open("NUL"), SerialChannel::OpenResult::ConfigFailed);
    EXPECT_TRUE(channel.IsOpen());

    test::EventLog log;
    test::FakeOperator op{log};
    test::ThrowingProcessEnd end;
    test::RecordingPause pause{log};
    RegulatorProtocol protocol{channel, pause, op, end};
    EXPECT_FALSE(protocol.ConnectRegulator("NUL"));
    EXPECT_EQ(log.events, (Events{"message:Cann't configurate COM-port/Configuration Error!"}));
    EXPECT_FALSE(channel.IsOpen());
    std::uint8_t byte = 'k';
    const auto start = Clock::now();
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
    EXPECT_LT(Clock::now() - start, 100ms) << "a closed channel delivers nothing at once";
    EXPECT_EQ(byte, 'k');
}

/// A channel and a protocol on the simulator's port; each suite below needs one mode of it.
class SimulatedRegulator : public ::testing::Test {
protected:
    explicit SimulatedRegulator(std::string mode) : m_needed(std::move(mode)) {}

    void SetUp() override {
        if (m_port.empty()) GTEST_SKIP() << "no regulator-sim port set (scripts/test-windows)";
        if (m_mode != m_needed) {
            GTEST_SKIP() << "needs the simulator " << m_needed << ", have " << m_mode;
        }
    }

    const std::string m_needed;
    const std::string m_port = Environment("PIDTERM_SIM_PORT");
    const std::string m_highPort = Environment("PIDTERM_SIM_HIGH_PORT");
    const std::string m_mode = Environment("PIDTERM_SIM_MODE");

    test::EventLog log;
    test::FakeOperator op{log};
    test::ThrowingProcessEnd end;
    Win32SerialChannel channel;
    ThreadPause pause;
    RegulatorProtocol protocol{channel, pause, op, end};
};

class AnsweringRegulator : public SimulatedRegulator {
protected:
    AnsweringRegulator() : SimulatedRegulator("answering") {}
};

class StoppedRegulator : public SimulatedRegulator {
protected:
    StoppedRegulator() : SimulatedRegulator("stopped") {}
};

class HangingUpRegulator : public SimulatedRegulator {
protected:
    HangingUpRegulator() : SimulatedRegulator("hangup") {}
};

class ReturningRegulator : public SimulatedRegulator {
protected:
    ReturningRegulator() : SimulatedRegulator("returning") {}

    /// Opens the port every 100 ms until it opens, for at most 20 s; how many opens were
    /// refused before.
    int OpenOnceBack() {
        int refused = 0;
        for (const auto deadline = Clock::now() + 20s; Clock::now() < deadline; ++refused) {
            if (channel.Open(m_port) != SerialChannel::OpenResult::Busy) break;
            pause.Wait(100ms);
        }
        return refused;
    }
};

// What the process holds open: its handles on Windows. Wine's GetProcessHandleCount says 0
// whatever is open, but every open port keeps a Linux descriptor in the process, which Wine
// shows as the entries of Z:\proc\self\fd. -1 when neither says.
long OpenHandles() {
    if (RunningOnWine()) {
        WIN32_FIND_DATAA entry;
        const HANDLE find = FindFirstFileA("Z:\\proc\\self\\fd\\*", &entry);
        if (find == INVALID_HANDLE_VALUE) return -1;
        long count = 0;
        do {
            if (entry.cFileName[0] != '.') ++count;
        } while (FindNextFileA(find, &entry));
        FindClose(find);
        return count;
    }
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<long>(count) : -1;
}

TEST_F(AnsweringRegulator, ConnectReadSaveAndSample) {
    ASSERT_TRUE(protocol.ConnectRegulator(m_port)) << log.Joined();
    EXPECT_EQ(op.fields[ParamField::T], "60");
    EXPECT_EQ(op.fields[ParamField::PWM], "1000");
    EXPECT_EQ(protocol.T_Divisor(), 16);

    op.fields[ParamField::T] = "61";
    op.fields[ParamField::RR] = "12";
    protocol.SaveParams();
    EXPECT_EQ(op.fields[ParamField::T], "61") << "read back from the regulator";
    EXPECT_EQ(op.fields[ParamField::RR], "12");

    for (int i = 0; i < 3; ++i) {
        const double t = protocol.QuerySample().Temperature(protocol.T_Divisor());
        EXPECT_GT(t, 0.0);
        EXPECT_LT(t, 150.0);
    }
    EXPECT_TRUE(log.events.empty()) << log.Joined();
}

TEST_F(AnsweringRegulator, PortAboveCom9Connects) {
    ASSERT_FALSE(m_highPort.empty());
    EXPECT_TRUE(protocol.ConnectRegulator(m_highPort)) << log.Joined();
    EXPECT_TRUE(log.events.empty()) << log.Joined();
}

TEST_F(AnsweringRegulator, ReadsReturnWhatArrivedWhenTheTimeOutEnds) {
    ASSERT_EQ(channel.Open(m_port), SerialChannel::OpenResult::Opened);

    std::uint8_t byte = 'k';
    auto start = Clock::now();
    EXPECT_EQ(channel.Read(&byte, 1), 0u) << "nothing was asked";
    EXPECT_GE(Clock::now() - start, 90ms);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(byte, 'k');

    Send(channel, "\rCONNECT\r");
    pause.Wait(300ms);
    std::uint8_t buf[4] = {'x', 'x', 'x', 'Z'};
    start = Clock::now();
    EXPECT_EQ(channel.Read(buf, 4), 3u);
    EXPECT_GE(Clock::now() - start, 90ms) << "waited for the fourth byte until the time-out";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "OK!Z");
}

TEST_F(AnsweringRegulator, PurgeDropsWhatWasReceived) {
    ASSERT_EQ(channel.Open(m_port), SerialChannel::OpenResult::Opened);
    Send(channel, "\rCONNECT\r");
    pause.Wait(300ms);
    channel.PurgeReceive();
    std::uint8_t byte = 0;
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
}

TEST_F(AnsweringRegulator, SecondOpenOfTheSamePortIsBusy) {
    if (RunningOnWine()) {
        GTEST_SKIP() << "Wine's serial driver ignores the share mode: a second CreateFileA "
                        "without sharing opens the port too";
    }
    ASSERT_EQ(channel.Open(m_port), SerialChannel::OpenResult::Opened);
    Win32SerialChannel second;
    EXPECT_EQ(second.Open(m_port), SerialChannel::OpenResult::Busy);
    channel.Close();
    EXPECT_EQ(second.Open(m_port), SerialChannel::OpenResult::Opened);
}

TEST_F(StoppedRegulator, SilentRegulatorFailsTheHandshakeAndIsClosed) {
    EXPECT_FALSE(protocol.ConnectRegulator(m_port));
    EXPECT_EQ(log.events, (Events{"message:Cann't communicate with device/Commincation Error!"}));
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
    EXPECT_LT(Clock::now() - start, 100ms) << "the port was closed";
}

TEST_F(StoppedRegulator, StuckWriteIsGivenUpWithinSeconds) {
    ASSERT_EQ(channel.Open(m_port), SerialChannel::OpenResult::Opened);
    // Far more than the line's buffers hold, and no one takes it.
    const std::vector<std::uint8_t> flood(1 << 20, 'x');
    const auto start = Clock::now();
    channel.Write(flood.data(), flood.size());
    EXPECT_LT(Clock::now() - start, 5s);

    // Given up, not taken for a hung-up line: the port stays open and a read still waits for
    // an answer until its time-out, where a hung-up line would deliver nothing at once.
    EXPECT_TRUE(channel.IsOpen());
    std::uint8_t byte = 'k';
    const auto readStart = Clock::now();
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
    EXPECT_GE(Clock::now() - readStart, 80ms);
    EXPECT_EQ(byte, 'k');
}

TEST_F(HangingUpRegulator, HangUpDuringASampleEndsAsLost) {
    ASSERT_TRUE(protocol.ConnectRegulator(m_port)) << log.Joined();
    protocol.QuerySample();
    const auto start = Clock::now();
    try {
        protocol.QuerySample();
        ADD_FAILURE() << "the sample after the hang-up returned";
    } catch (const test::ProcessExited& exited) {
        EXPECT_EQ(exited.code, 1);
    }
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(log.events,
              (Events{"stop-sampling", "message:The communication is lost!/Commincation Error!"}));
}

TEST_F(HangingUpRegulator, AfterAHangUpReadsDeliverNothingAtOnce) {
    ASSERT_TRUE(protocol.ConnectRegulator(m_port)) << log.Joined();
    protocol.QuerySample();
    Send(channel, "GET\r");  // the simulator hangs up on this one
    pause.Wait(300ms);
    Send(channel, "GET\r");  // fails on the hung-up line
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(channel.Read(&byte, 1), 0u);
    EXPECT_LT(Clock::now() - start, 100ms) << "eleven reads must not wait out their time-outs";
}

// What a kept run does after a lost link, on the channel alone: the hang-up is a lost link
// that closes the port, opening the same name fails while the device is away, and opens it
// again once it is back.
TEST_F(ReturningRegulator, PortThatGoesAndComesBackOpensAgainUnderItsName) {
    ASSERT_TRUE(protocol.ConnectRegulator(m_port)) << log.Joined();
    protocol.QuerySample();
    EXPECT_THROW(protocol.QuerySample(), test::ProcessExited);  // hung up on this one
    EXPECT_FALSE(channel.IsOpen()) << "the lost link closes the port";

    const int refused = OpenOnceBack();
    ASSERT_TRUE(channel.IsOpen()) << "the port never came back";
    EXPECT_GT(refused, 0) << "the port was away for seconds: opening it must fail meanwhile";

    log.events.clear();
    ASSERT_TRUE(protocol.ConnectRegulator(m_port)) << log.Joined();
    EXPECT_EQ(op.fields[ParamField::T], "60");
    const Sample sample = protocol.QuerySample();
    EXPECT_GT(sample.T_Int, 0) << "the regulator that came back answers samples";
}

// A port tried every second for hours: neither an open that is refused nor one that succeeds
// and is closed may leave a handle (under Wine, a descriptor) behind. The count moves a little
// on its own under Wine, so the bound lies far below what one left per open would add.
TEST_F(ReturningRegulator, OpeningAgainAndAgainLeavesNoHandleBehind) {
    constexpr int kOpens = 50;
    OpenOnceBack();
    ASSERT_TRUE(channel.IsOpen()) << "the port never came back";
    channel.Close();
    const long before = OpenHandles();
    if (before < 0) GTEST_SKIP() << "the system does not say what the process holds";
    for (int i = 0; i < kOpens; ++i) {
        ASSERT_EQ(channel.Open(m_port), SerialChannel::OpenResult::Opened);
        channel.Close();
        ASSERT_EQ(channel.Open("PIDTERM-NO-SUCH-PORT"), SerialChannel::OpenResult::Busy);
    }
    EXPECT_LT(OpenHandles() - before, kOpens / 2);
}

}  // namespace
}  // namespace pidterm
