/*
 * Drives the POSIX serial channel over pseudo-terminals: the test plays the device on the master
 * side while the channel opens the slave by its path. The fixture tests each take one property,
 * such as time-outs, purging, raw output, exclusive access or hang-up. The tests after them open
 * paths that cannot serve as a port, and the last one runs the whole protocol against a regulator
 * thread. Lower bounds on elapsed time show that a read waited, upper bounds that it gave up.
 */
#include "PosixSerialChannel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "FakeOperator.h"
#include "PtyPair.h"
#include "PtyRegulator.h"
#include "RegulatorProtocol.h"

namespace pidterm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::PtyPair;
using test::PtyRegulator;

class PosixChannel : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so the tests can rely on an open channel. The path
    // stays empty when openpty fails.
    void SetUp() override {
        ASSERT_FALSE(pty.path.empty()) << "openpty failed";
        ASSERT_EQ(channel.Open(pty.path), SerialChannel::OpenResult::Opened);
    }
    // Declared before the channel, so the channel is destroyed first, while the pair still exists.
    PtyPair pty;
    PosixSerialChannel channel;
};

TEST_F(PosixChannel, ReadOfFourReturnsTheThreeThatArriveAndKeepsTheFourthPosition) {
    pty.Send("OK!");
    // The 'Z' must survive in the position that gets no byte, which shows that a short read pads
    // nothing.
    std::uint8_t buf[4] = {'x', 'x', 'x', 'Z'};
    const auto start = Clock::now();
    EXPECT_EQ(channel.Read(buf, 4), 3u);
    EXPECT_GE(Clock::now() - start, 100ms) << "waited for the fourth byte until the time-out";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "OK!Z");
}

TEST_F(PosixChannel, ReadFromASilentPortReturnsNothingAfterTheTimeOut) {
    std::uint8_t byte = 'k';
    const auto start = Clock::now();
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 100ms);
    EXPECT_LT(elapsed, 2s);
    EXPECT_EQ(byte, 'k');
}

TEST_F(PosixChannel, PurgeDropsPendingInput) {
    pty.Send("stale");
    // A purge drops only what has already reached the slave's input queue. Without this wait, late
    // bytes of "stale" could land in front of "new " and fail the test at random.
    pty.AwaitQueued(5);
    channel.PurgeReceive();
    pty.Send("new ");
    std::uint8_t buf[4] = {};
    EXPECT_EQ(channel.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "new ");
}

TEST_F(PosixChannel, WritesReachTheOtherSideWhole) {
    const std::string command = "PWM_RES 1234567890 \r";
    channel.Write(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
    std::string got(command.size(), '\0');
    ASSERT_EQ(read(pty.master, got.data(), got.size()), static_cast<ssize_t>(got.size()));
    EXPECT_EQ(got, command) << "raw mode: no CR translation";
}

// The kernel does not enforce terminal exclusive mode against a privileged process, so the Busy
// result must hold without relying on that mode alone. Closing the first channel has to release
// the port at once.
TEST_F(PosixChannel, SecondOpenOfTheSamePortIsBusyEvenForRoot) {
    PosixSerialChannel second;
    EXPECT_EQ(second.Open(pty.path), SerialChannel::OpenResult::Busy);
    channel.Close();
    EXPECT_EQ(second.Open(pty.path), SerialChannel::OpenResult::Opened);
}

TEST_F(PosixChannel, ClosingGivesUpExclusiveAccessForTheNextTerminal) {
    int exclusive = -1;
    // The pair's own slave descriptor keeps the terminal alive after the channel closes, so a flag
    // left set would still be visible here.
    ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    channel.Close();
    ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "a pty would stay locked against non-root openers";
}

// No one reads the other side: the write is given up at its time-out, and the channel is not
// taken for hung up. Reads still deliver, and once the line drains a command gets through whole.
TEST_F(PosixChannel, AStuckWriteIsGivenUpAndTheChannelStaysUsable) {
    const std::vector<std::uint8_t> flood(1 << 20, 'x');  // far more than the line buffers
    const auto start = Clock::now();
    channel.Write(flood.data(), flood.size());
    EXPECT_LT(Clock::now() - start, 5s);

    pty.Send("OK!");
    std::uint8_t answer[3] = {};
    EXPECT_EQ(channel.Read(answer, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(answer), 3), "OK!");

    // The drain loop ends when read returns -1 on an empty queue; with a blocking descriptor it
    // would hang there instead.
    ASSERT_EQ(fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK), 0);
    char drained[4096];
    while (read(pty.master, drained, sizeof drained) > 0) {
    }
    const std::string command = "GET\r";
    channel.Write(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
    // The master no longer blocks, so the test has to wait for the command before it reads.
    pollfd ready{pty.master, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 1000), 1);
    std::string got(command.size(), '\0');
    EXPECT_EQ(read(pty.master, got.data(), got.size()), static_cast<ssize_t>(got.size()));
    EXPECT_EQ(got, command);
}

TEST_F(PosixChannel, HungUpPortDeliversNothingAtOnce) {
    pty.CloseMaster();
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    // Eleven is the number of positions a reply reader tries before it declares the link lost. On
    // a silent port each read would take at least 100 ms, over a second in total.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(channel.Read(&byte, 1), 0u);
    EXPECT_LT(Clock::now() - start, 100ms) << "eleven reads must not wait out their time-outs";
}

// A path that does not exist gives the same result as a port in use, so callers cannot tell the
// two apart.
TEST(PosixChannelOpen, MissingPortIsBusy) {
    PosixSerialChannel channel;
    EXPECT_EQ(channel.Open("/dev/pidterm-no-such-port"), SerialChannel::OpenResult::Busy);
}

// The channel reports the refusal and keeps the file open; the protocol closes it.
TEST(PosixChannelOpen, FileThatIsNoTerminalIsRefusedAndClosed) {
    PosixSerialChannel channel;
    EXPECT_EQ(channel.Open("/dev/null"), SerialChannel::OpenResult::ConfigFailed);
    EXPECT_TRUE(channel.IsOpen());

    test::EventLog log;
    test::FakeOperator op{log};
    test::ThrowingProcessEnd end;
    test::RecordingPause pause{log};
    RegulatorProtocol protocol{channel, pause, op, end};
    EXPECT_FALSE(protocol.ConnectRegulator("/dev/null"));
    EXPECT_EQ(log.events,
              std::vector<std::string>{"message:Cann't configurate COM-port/Configuration Error!"});
    EXPECT_FALSE(channel.IsOpen());
    std::uint8_t byte = 0;
    // Reading a closed channel is allowed and yields no bytes.
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
}

TEST(PosixChannelConversation, ConnectReadSaveAndSampleWithTheRealPauses) {
    // Declared before the regulator, so the regulator's thread is joined before the master
    // descriptor it polls is closed.
    PtyPair pty;
    ASSERT_FALSE(pty.path.empty());
    PtyRegulator regulator(pty.master);

    test::EventLog log;
    test::FakeOperator op{log};
    test::ThrowingProcessEnd end;
    PosixSerialChannel channel;
    ThreadPause pause;
    RegulatorProtocol protocol{channel, pause, op, end};

    ASSERT_TRUE(protocol.ConnectRegulator(pty.path)) << log.Joined();
    EXPECT_EQ(op.fields[ParamField::T], "40");
    EXPECT_EQ(op.fields[ParamField::RR], "5");
    EXPECT_EQ(protocol.T_Divisor(), 16);

    // The regulator acknowledges the new value but reports 40 for every parameter read, so the
    // field can only return to 40 through a re-read.
    op.fields[ParamField::T] = "41";
    protocol.SaveParams();
    EXPECT_EQ(op.fields[ParamField::T], "40") << "fields re-read from the regulator";

    for (int i = 1; i <= 2; ++i) {
        const Sample s = protocol.QuerySample();
        EXPECT_DOUBLE_EQ(s.Temperature(protocol.T_Divisor()), 25.5);
        EXPECT_EQ(s.P_Part, -3);
        // The regulator puts its sample counter in the last token, so a leftover answer from the
        // first query would show 1 again in the second round.
        EXPECT_EQ(s.D_Part, i);
    }
    EXPECT_TRUE(log.events.empty()) << log.Joined();
}

}  // namespace
}  // namespace pidterm
