// The terminal's own link talking to the built regulator-sim over a real pseudo-terminal, with
// the protocol's real pauses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OperatorSide.h"
#include "Pause.h"
#include "ProcessEnd.h"
#include "RegulatorProtocol.h"
#include "SimProcess.h"
#include "SystemSerialChannel.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;

/// The operator side as a plain struct: the nine fields in a map, messages recorded.
struct FieldOperator final : OperatorSide {
    void ShowMessage(const std::string& text, const std::string& caption) override {
        messages.push_back(caption + ": " + text);
    }
    void StopSampling() override {}
    std::string GetField(ParamField field) override { return fields[field]; }
    void SetField(ParamField field, const std::string& text) override { fields[field] = text; }

    std::map<ParamField, std::string> fields;
    std::vector<std::string> messages;
};

/// A terminal: the real channel, pauses and process end around the link.
struct Terminal {
    std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    ThreadPause pause;
    FieldOperator operatorSide;
    ImmediateProcessEnd processEnd;
    RegulatorProtocol protocol{*channel, pause, operatorSide, processEnd};
};

const std::map<ParamField, std::string> kDefaultFields = {
    {ParamField::T, "60"},   {ParamField::PG, "50"},   {ParamField::IG, "2"},
    {ParamField::DG, "20"},  {ParamField::PL, "1000"}, {ParamField::IL, "600"},
    {ParamField::DL, "100"}, {ParamField::RR, "10"},   {ParamField::PWM, "1000"},
};

class SimEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sim-e2e-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(SimEndToEnd, TerminalConnectsAndReadsTheParameters) {
    const std::string link = (m_dir / "regulator").string();
    SimProcess sim({"--link", link});
    ASSERT_FALSE(sim.PortPath().empty());
    EXPECT_EQ(fs::read_symlink(link), sim.PortPath());

    Terminal terminal;
    ASSERT_TRUE(terminal.protocol.ConnectRegulator(link));
    EXPECT_EQ(terminal.operatorSide.fields, kDefaultFields);
    EXPECT_EQ(terminal.protocol.T_Divisor(), 16);
    EXPECT_TRUE(terminal.operatorSide.messages.empty());

    const int status = sim.Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(SimEndToEnd, SavedValuesAreReadBackAndSurviveARestart) {
    const std::string flash = (m_dir / "flash").string();
    std::map<ParamField, std::string> changed = kDefaultFields;
    changed[ParamField::T] = "75";
    changed[ParamField::RR] = "5";
    changed[ParamField::PWM] = "255";
    {
        SimProcess sim({"--flash", flash});
        Terminal terminal;
        ASSERT_TRUE(terminal.protocol.ConnectRegulator(sim.PortPath()));
        terminal.operatorSide.fields = changed;
        terminal.protocol.SaveParams();
        EXPECT_EQ(terminal.operatorSide.fields, changed);
        EXPECT_EQ(sim.Stop(), 0);
    }
    SimProcess sim({"--flash", flash});
    Terminal terminal;
    ASSERT_TRUE(terminal.protocol.ConnectRegulator(sim.PortPath()));
    EXPECT_EQ(terminal.operatorSide.fields, changed);
}

TEST_F(SimEndToEnd, SamplesShowTheTemperatureRising) {
    SimProcess sim({"--speed", "5"});
    Terminal terminal;
    ASSERT_TRUE(terminal.protocol.ConnectRegulator(sim.PortPath()));
    std::vector<double> temperatures;
    for (int i = 0; i < 4; ++i) {
        const Sample s = terminal.protocol.QuerySample();
        temperatures.push_back(s.Temperature(terminal.protocol.T_Divisor()));
        EXPECT_GE(s.T_Frac, 0);
        EXPECT_LT(s.T_Frac, 16);
        EXPECT_LE(std::abs(s.P_Part), 1000);
    }
    EXPECT_GT(temperatures.front(), 15.0);
    EXPECT_LT(temperatures.back(), 80.0);
    // Five times real time: the four exchanges span seconds of heating on the way to 60 C.
    EXPECT_GT(temperatures.back(), temperatures.front() + 1.0);
}

TEST_F(SimEndToEnd, HangupMakesTheLineFailAtOnce) {
    const std::string link = (m_dir / "regulator").string();
    SimProcess sim({"--hangup-after", "0", "--link", link});
    ASSERT_FALSE(sim.PortPath().empty());
    const int fd = ::open(sim.PortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::cfmakeraw(&tio);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);

    ASSERT_EQ(::write(fd, "GET\r", 4), 4);
    const auto start = std::chrono::steady_clock::now();
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char byte = 0;
    const ssize_t n = ::read(fd, &byte, 1);
    const int error = errno;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(n == 0 || (n < 0 && error == EIO)) << "read gave " << n;
    EXPECT_LT(elapsed, std::chrono::seconds(2)) << "a hang-up shows at once, not after time-outs";
    ::close(fd);

    const int status = sim.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

/// Reports the lost link on stderr with the time since the failing exchange began, so a death
/// test can see both the message and how soon it came.
struct TimedOperator final : OperatorSide {
    void ShowMessage(const std::string& text, const std::string& caption) override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - exchangeStart)
                            .count();
        std::fprintf(stderr, "%s: %s after %lld ms\n", caption.c_str(), text.c_str(),
                     static_cast<long long>(ms));
    }
    void StopSampling() override {}
    std::string GetField(ParamField) override { return {}; }
    void SetField(ParamField, const std::string&) override {}

    std::chrono::steady_clock::time_point exchangeStart;
};

[[noreturn]] void SampleUntilTheAdapterIsPulled(const std::string& port) {
    std::unique_ptr<SerialChannel> channel = MakeSystemSerialChannel();
    ThreadPause pause;
    TimedOperator op;
    ImmediateProcessEnd processEnd;
    RegulatorProtocol protocol{*channel, pause, op, processEnd};
    if (!protocol.ConnectRegulator(port)) std::_Exit(3);
    protocol.QuerySample();
    op.exchangeStart = std::chrono::steady_clock::now();
    protocol.QuerySample();  // the regulator hangs up instead of answering
    std::_Exit(4);
}

TEST_F(SimEndToEnd, PulledAdapterEndsTheTerminalWithinASecond) {
    // Forked at the statement, the child talks to this simulator; the re-executing style would
    // run the test from its start in the child and so start a second simulator there.
    GTEST_FLAG_SET(death_test_style, "fast");
    SimProcess sim({"--hangup-after", "1"});
    ASSERT_FALSE(sim.PortPath().empty());
    // The sample's 170 ms pause, then eleven reads that each deliver nothing at once: well under
    // the second that eleven read time-outs would take.
    EXPECT_EXIT(SampleUntilTheAdapterIsPulled(sim.PortPath()), ::testing::ExitedWithCode(1),
                "Commincation Error!: The communication is lost! after [0-9]{1,3} ms");
}

}  // namespace
}  // namespace pidterm
