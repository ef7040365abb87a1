#include "PosixSerialChannel.h"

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

#include "FakeOperator.h"
#include "RegulatorProtocol.h"

namespace pidterm {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

/// A pseudo-terminal pair; the test plays the regulator on the master side and the channel opens
/// the slave by its path.
struct PtyPair {
    int master = -1;
    int slave = -1;
    std::string path;

    PtyPair() {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        path = name;
        termios tio{};
        tcgetattr(master, &tio);
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
    ~PtyPair() {
        CloseMaster();
        if (slave >= 0) close(slave);
    }
    void CloseMaster() {
        if (master >= 0) close(master);
        master = -1;
    }
    void Send(const std::string& bytes) const {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits until the slave side has `count` bytes queued for reading.
    void AwaitQueued(int count) const {
        for (int i = 0; i < 200; ++i) {
            int queued = 0;
            ioctl(slave, FIONREAD, &queued);
            if (queued >= count) return;
            std::this_thread::sleep_for(1ms);
        }
        FAIL() << "bytes never arrived";
    }
};

class PosixChannel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty.path.empty()) << "openpty failed";
        ASSERT_EQ(channel.Open(pty.path), SerialChannel::OpenResult::Opened);
    }
    PtyPair pty;
    PosixSerialChannel channel;
};

TEST_F(PosixChannel, ReadOfFourReturnsTheThreeThatArriveAndKeepsTheFourthPosition) {
    pty.Send("OK!");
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

TEST_F(PosixChannel, SecondOpenOfTheSamePortIsBusyEvenForRoot) {
    PosixSerialChannel second;
    EXPECT_EQ(second.Open(pty.path), SerialChannel::OpenResult::Busy);
    channel.Close();
    EXPECT_EQ(second.Open(pty.path), SerialChannel::OpenResult::Opened);
}

TEST_F(PosixChannel, ClosingGivesUpExclusiveAccessForTheNextTerminal) {
    int exclusive = -1;
    ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    channel.Close();
    ASSERT_EQ(ioctl(pty.slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "a pty would stay locked against non-root openers";
}

TEST_F(PosixChannel, HungUpPortDeliversNothingAtOnce) {
    pty.CloseMaster();
    std::uint8_t byte = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(channel.Read(&byte, 1), 0u);
    EXPECT_LT(Clock::now() - start, 100ms) << "eleven reads must not wait out their time-outs";
}

TEST(PosixChannelOpen, MissingPortIsBusy) {
    PosixSerialChannel channel;
    EXPECT_EQ(channel.Open("/dev/pidterm-no-such-port"), SerialChannel::OpenResult::Busy);
}

TEST(PosixChannelOpen, FileThatIsNoTerminalIsRefusedAndClosed) {
    PosixSerialChannel channel;
    EXPECT_EQ(channel.Open("/dev/null"), SerialChannel::OpenResult::ConfigFailed);
    channel.Close();
    std::uint8_t byte = 0;
    EXPECT_EQ(channel.Read(&byte, 1), 0u);
}

/// Plays a regulator on the master side of a pty: answers every command that ends in a CR.
class PtyRegulator {
public:
    explicit PtyRegulator(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
    ~PtyRegulator() {
        m_stop = true;
        m_thread.join();
    }
    std::map<std::string, std::string> stored;

private:
    void Run() {
        std::string line;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char c = 0;
            if (read(m_fd, &c, 1) != 1) return;
            if (c != '\r') {
                line += c;
                continue;
            }
            Answer(line);
            line.clear();
        }
    }
    void Answer(const std::string& line) {
        std::string reply;
        if (line == "CONNECT") {
            reply = "OK!";
        } else if (line == "GET_ALL_PARAMS") {
            reply = "40 10 2 3 100 50 20 5 255 4 ";
        } else if (line == "GET") {
            reply = "25 8 -3 4 " + std::to_string(++m_samples) + " ";
        } else if (!line.empty()) {
            reply = "OK! ";
        }
        if (!reply.empty()) (void)!write(m_fd, reply.data(), reply.size());
    }

    int m_fd;
    int m_samples = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(PosixChannelConversation, ConnectReadSaveAndSampleWithTheRealPauses) {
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

    op.fields[ParamField::T] = "41";
    protocol.SaveParams();
    EXPECT_EQ(op.fields[ParamField::T], "40") << "fields re-read from the regulator";

    for (int i = 1; i <= 2; ++i) {
        const Sample s = protocol.QuerySample();
        EXPECT_DOUBLE_EQ(s.Temperature(protocol.T_Divisor()), 25.5);
        EXPECT_EQ(s.P_Part, -3);
        EXPECT_EQ(s.D_Part, i);
    }
    EXPECT_TRUE(log.events.empty()) << log.Joined();
}

}  // namespace
}  // namespace pidterm
