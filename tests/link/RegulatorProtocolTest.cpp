/*
 * Checks the regulator protocol by the exact order of what it does: opens, writes, pauses, purges,
 * messages and closes all land in one event log that the tests compare. A scripted regulator
 * answers through a fake channel, and each test changes its script before or after connecting. The
 * tests follow a session from handshake through parameter read and save to sampling. Fatal ends
 * are checked twice: in process, where the exit becomes an exception, and in a child process that
 * really exits.
 */
#include "RegulatorProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeLink.h"
#include "FakeOperator.h"
#include "FakeSerialChannel.h"
#include "ScriptedRegulator.h"

namespace pidterm {
namespace {

using test::EventLog;
using test::FakeOperator;
using test::FakeSerialChannel;
using test::LoggingProcessEnd;
using test::ProcessExited;
using test::RecordingPause;
using test::ScriptedRegulator;
using test::ThrowingProcessEnd;
using Events = std::vector<std::string>;

// The log shows a CR as a backslash and an r, hence the doubled backslashes. These constants must
// stay above the ones built from them, because objects at namespace scope are initialised in order
// of definition within a file.
const Events kAttempt = {"write:\\r", "pause:300", "write:CONNECT\\r", "pause:300"};
const Events kParamRead = {"write:GET_ALL_PARAMS\\r", "pause:300"};
// Compared character for character, so a change of wording in the protocol has to be repeated
// here.
const std::string kLost = "message:The communication is lost!/Commincation Error!";

Events Concat(std::initializer_list<Events> parts) {
    Events out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The receive side is purged after every attempt, and after the one that succeeds too.
const Events kThreeAttemptsEachPurged =
    Concat({kAttempt, {"purge-rx"}, kAttempt, {"purge-rx"}, kAttempt, {"purge-rx"}});

// The link is a base class, so it exists before the regulator is built and is destroyed after it.
struct ProtocolFixture : ::testing::Test, test::FakeLink {
    ScriptedRegulator regulator;

    void SetUp() override { regulator.PlayOn(channel); }

    // Clears what the connection left in the log and in the received commands, so tests can
    // compare whole logs and index commands from 0. A failed assertion leaves only this helper;
    // the calling test goes on.
    void Connect() {
        ASSERT_TRUE(protocol.ConnectRegulator("/dev/ttyUSB0"));
        log.events.clear();
        regulator.received.clear();
    }

    // Runs `action`, which must end the process, and returns the exit code.
    template <typename F>
    int ExitCodeOf(F action) {
        // Depends on the process end throwing ProcessExited, which stops the action where the real
        // program would have ended.
        try {
            action();
        } catch (const ProcessExited& e) {
            return e.code;
        }
        ADD_FAILURE() << "the process did not end";
        // Matches no expected exit code, so the caller's comparison fails as well.
        return -1;
    }
};

// --- Handshake -------------------------------------------------------------------------------

struct HandshakeCase {
    const char* name;
    std::string answer;
    // CONNECT commands left without an answer. With three attempts in all, 2 still connects and 3
    // does not.
    int silentAttempts;
    bool connects;
};

class Handshake : public ProtocolFixture, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(Handshake, AcceptsOnlyOkBangAsTheFirstThreeBytesOfThisAttempt) {
    regulator.connectAnswer = GetParam().answer;
    regulator.connectAttemptsIgnored = GetParam().silentAttempts;
    EXPECT_EQ(protocol.ConnectRegulator("COM3"), GetParam().connects);
    // A connection includes the parameter read, so the field holds the script's 25 on success.
    // After a failure it was never filled and reads as empty text.
    EXPECT_EQ(op.fields[ParamField::T], GetParam().connects ? "25" : "");
    EXPECT_EQ(channel.isOpen, GetParam().connects);
}

// The fourth byte may be anything or absent, and "OK!xyz" must not spill its tail into the first
// parameter. In "\nOK!" the first three bytes are "\nOK", so the answer is refused although "OK!"
// is in it.
INSTANTIATE_TEST_SUITE_P(Answers, Handshake,
                         ::testing::Values(HandshakeCase{"OkAlone", "OK!", 0, true},
                                           HandshakeCase{"OkWithFourthByte", "OK!\n", 0, true},
                                           HandshakeCase{"OkWithFourthByteAndMore", "OK!xyz", 0,
                                                         true},
                                           HandshakeCase{"OnTheThirdAttempt", "OK!", 2, true},
                                           HandshakeCase{"NeverAnswered", "OK!", 3, false},
                                           HandshakeCase{"OkWithOtherThirdByte", "OK?", 0, false},
                                           HandshakeCase{"ByteBeforeTheO", "\nOK!", 0, false},
                                           HandshakeCase{"OnlyTwoBytes", "OK", 0, false},
                                           HandshakeCase{"LowerCase", "ok!", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProtocolFixture, ThirdAttemptConnectsAfterPurgingEachFailedOne) {
    regulator.connectAttemptsIgnored = 2;
    ASSERT_TRUE(protocol.ConnectRegulator("COM3"));
    // The purge after the third, successful attempt comes before the parameter request, so it
    // cannot discard any of the parameter answer.
    EXPECT_EQ(log.WithoutReads(), Concat({{"open:COM3"}, kThreeAttemptsEachPurged, kParamRead}));
}

TEST_F(ProtocolFixture, FailedHandshakeTellsTheOperatorClosesAndCanBeRetried) {
    regulator.connectAnswer = "";
    EXPECT_FALSE(protocol.ConnectRegulator("COM3"));
    EXPECT_EQ(log.WithoutReads(),
              Concat({{"open:COM3"},
                      kThreeAttemptsEachPurged,
                      {"message:Cann't communicate with device/Commincation Error!", "close"}}));

    // Same protocol object as before: a failed handshake must leave no state that blocks the next
    // try.
    regulator.connectAnswer = "OK!";
    EXPECT_TRUE(protocol.ConnectRegulator("COM3"));
}

TEST_F(ProtocolFixture, StaleOkInTheBufferNeverMakesAConnection) {
    regulator.params.back() = "OK!";  // the last token read leaves "OK!" in RxBuf
    Connect();
    // No attempt gets a byte from now on. A check that compared the buffer without regard to what
    // this attempt delivered would still find the old "OK!" and connect.
    regulator.connectAnswer = "";
    EXPECT_FALSE(protocol.ConnectRegulator("COM4"));
}

struct OpenFailure {
    const char* name;
    SerialChannel::OpenResult result;
    // A busy port was never opened, so its list has no close. Refused settings leave the port
    // open, so that list must end in one.
    Events events;
};

class OpenFailures : public ProtocolFixture, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailures, TellTheOperatorAndLeaveNoPortOpen) {
    channel.openResult = GetParam().result;
    EXPECT_FALSE(protocol.ConnectRegulator("COM7"));
    EXPECT_EQ(log.WithoutReads(), GetParam().events);
    // Nothing may be sent to a port that did not open properly.
    EXPECT_TRUE(regulator.received.empty());

    log.events.clear();
    channel.openResult = SerialChannel::OpenResult::Opened;
    EXPECT_TRUE(protocol.ConnectRegulator("COM7"));
    // The retry starts with a plain open, so the failed try left nothing to tidy up first.
    EXPECT_EQ(log.events.front(), "open:COM7");
}

INSTANTIATE_TEST_SUITE_P(
    Results, OpenFailures,
    ::testing::Values(
        OpenFailure{"Busy",
                    SerialChannel::OpenResult::Busy,
                    {"open:COM7", "message:Port is busy and cann't be opened./I/O Error!"}},
        OpenFailure{
            "SettingsRefused",
            SerialChannel::OpenResult::ConfigFailed,
            {"open:COM7", "message:Cann't configurate COM-port/Configuration Error!", "close"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Parameters --------------------------------------------------------------------------------

TEST_F(ProtocolFixture, ParameterReadFillsTheFieldsInAnswerOrder) {
    // Nine tokens go to fields; the tenth, "4", goes to none and only sets the divisor, 2^4 = 16.
    regulator.params = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "4"};
    Connect();
    const std::vector<std::pair<ParamField, std::string>> expected = {
        {ParamField::T, "1"},  {ParamField::PG, "2"}, {ParamField::IG, "3"},
        {ParamField::DG, "4"}, {ParamField::PL, "5"}, {ParamField::IL, "6"},
        {ParamField::DL, "7"}, {ParamField::RR, "8"}, {ParamField::PWM, "9"}};
    for (const auto& [field, text] : expected)
        EXPECT_EQ(op.fields[field], text);
    EXPECT_EQ(protocol.T_Divisor(), 16);
}

TEST_F(ProtocolFixture, ParameterTokensPassThroughUninterpreted) {
    // A round trip through a number would turn "-0" into "0", "abc" into "0" and "\t7" into "7".
    // The second token has ten characters, the longest a read accepts.
    regulator.params = {"", "1234567890", "-0", "abc", "\t7", "5", "6", "7", "8", "4"};
    Connect();
    EXPECT_EQ(op.fields[ParamField::T], "");
    EXPECT_EQ(op.fields[ParamField::PG], "1234567890");
    EXPECT_EQ(op.fields[ParamField::IG], "-0");
    EXPECT_EQ(op.fields[ParamField::DG], "abc");
    EXPECT_EQ(op.fields[ParamField::PL], "\t7");
}

struct DivisorCase {
    std::string fracBits;
    // Must be 64 bits wide: 2^31 does not fit a signed 32-bit integer.
    std::int64_t divisor;
};

class TemperatureScale : public ProtocolFixture,
                         public ::testing::WithParamInterface<DivisorCase> {};

TEST_P(TemperatureScale, IsTwoToTheLowFiveBitsOfFracBits) {
    regulator.params.back() = GetParam().fracBits;
    Connect();
    EXPECT_EQ(protocol.T_Divisor(), GetParam().divisor);
}

// Only the shift count wraps, not the result: 35 is 32 + 3, which leaves 3 and gives 8, and -1 has
// all bits set, which leaves 31. Text without digits converts to 0 and gives 1, so the divisor is
// never zero.
INSTANTIATE_TEST_SUITE_P(FracBits, TemperatureScale,
                         ::testing::Values(DivisorCase{"0", 1}, DivisorCase{"4", 16},
                                           DivisorCase{"8", 256}, DivisorCase{"30", 1 << 30},
                                           DivisorCase{"31", std::int64_t{1} << 31},
                                           DivisorCase{"32", 1}, DivisorCase{"35", 8},
                                           DivisorCase{"-1", std::int64_t{1} << 31},
                                           DivisorCase{"x", 1}, DivisorCase{"", 1}));

// --- Saving ------------------------------------------------------------------------------------

TEST_F(ProtocolFixture, SaveSendsNineCommandsInSaveOrderThenRereads) {
    Connect();
    // The empty last value is sent as it stands, which puts two spaces after PWM_RES below.
    op.fields = {{ParamField::T, "30"},  {ParamField::PG, "11"}, {ParamField::IG, "12"},
                 {ParamField::DG, "13"}, {ParamField::PL, "14"}, {ParamField::IL, "15"},
                 {ParamField::DL, "16"}, {ParamField::RR, "3"},  {ParamField::PWM, ""}};
    protocol.SaveParams();

    Events expected;
    // The save order is not the field order of a parameter read: RR goes second here but comes
    // eighth in the answer.
    for (const char* command : {"SET_T 30 \\r", "RR 3 \\r", "PG 11 \\r", "IG 12 \\r", "DG 13 \\r",
                                "PL 14 \\r", "IL 15 \\r", "DL 16 \\r", "PWM_RES  \\r"}) {
        expected.push_back(std::string("write:") + command);
        expected.push_back("pause:220");
    }
    // The purge comes once, after the last command, so that leftovers of the acknowledgements
    // cannot be taken for parameters.
    expected = Concat({expected, {"purge-rx", "pause:300"}, kParamRead});
    EXPECT_EQ(log.WithoutReads(), expected);
    EXPECT_EQ(op.fields[ParamField::PWM], "255") << "fields show what the regulator holds";
}

TEST(ComposeSaveCommand, HoldsTheLongestValueAReadCanPlaceWhole) {
    // Seven characters of name, a space, ten of value, a space and the CR make 20. PWM_RES is the
    // longest of the nine command names, so no other save command gets longer.
    const std::string command = RegulatorProtocol::ComposeSaveCommand("PWM_RES", "1234567890");
    EXPECT_EQ(command, "PWM_RES 1234567890 \r");
    EXPECT_EQ(command.size(), 20u);
}

TEST_F(ProtocolFixture, SaveSendsATenCharacterValueWhole) {
    regulator.params[8] = "1234567890";
    Connect();
    protocol.SaveParams();
    // Connect emptied the list, so index 8 is the ninth command of the save.
    EXPECT_EQ(regulator.received[8], "PWM_RES 1234567890 \r");
}

TEST_F(ProtocolFixture, FailedFourthAcknowledgementEndsAfterThreeDeliveredCommands) {
    Connect();
    // Each command waits for its own acknowledgement, so the fourth answer belongs to IG and PL
    // must not be sent.
    regulator.acks = {"OK!", "OK!", "OK!", "ERR!"};
    EXPECT_EQ(ExitCodeOf([&] { protocol.SaveParams(); }), 1);
    const Events writes = [&] {
        Events w;
        for (const auto& e : log.events) {
            // True when the event starts with the prefix; the position 0 keeps rfind from looking
            // further on.
            if (e.rfind("write:", 0) == 0) w.push_back(e);
        }
        return w;
    }();
    EXPECT_EQ(writes, (Events{"write:SET_T 25 \\r", "write:RR 5 \\r", "write:PG 10 \\r",
                              "write:IG 2 \\r"}));
    EXPECT_EQ(Events(log.events.end() - 3, log.events.end()),
              (Events{"stop-sampling", kLost, "close"}));
}

TEST_F(ProtocolFixture, LineFeedAfterTheParametersBreaksTheNextSave) {
    // The line feed arrives after the last parameter's space and stays in the receive queue. A
    // save does not purge before its first command, so the acknowledgement starts with that byte
    // and does not match.
    regulator.afterParams = "\n";
    Connect();
    EXPECT_EQ(ExitCodeOf([&] { protocol.SaveParams(); }), 1);
    EXPECT_EQ(regulator.received.back(), "SET_T 25 \r") << "the first acknowledgement failed";
}

TEST_F(ProtocolFixture, LineFeedAfterTheParametersIsPurgedBeforeASample) {
    regulator.afterParams = "\n";
    Connect();
    // The same leftover does no harm here, because a sample query purges before it asks.
    EXPECT_EQ(protocol.QuerySample().T_Int, 25);
}

// --- Sampling ----------------------------------------------------------------------------------

struct SampleCase {
    std::string fracBits;
    std::string answer;
    double temperature;
    Sample parts;
};

class Sampling : public ProtocolFixture, public ::testing::WithParamInterface<SampleCase> {};

// The temperature is the first token plus the second divided by the divisor, and the other three
// tokens are passed on as integers.
TEST_P(Sampling, ComputesTheTemperatureFromTheTwoTokens) {
    regulator.params.back() = GetParam().fracBits;
    Connect();
    regulator.sample = GetParam().answer;
    const Sample s = protocol.QuerySample();
    EXPECT_DOUBLE_EQ(s.Temperature(protocol.T_Divisor()), GetParam().temperature);
    EXPECT_EQ(s.T_Int, GetParam().parts.T_Int);
    EXPECT_EQ(s.T_Frac, GetParam().parts.T_Frac);
    EXPECT_EQ(s.P_Part, GetParam().parts.P_Part);
    EXPECT_EQ(s.I_Part, GetParam().parts.I_Part);
    EXPECT_EQ(s.D_Part, GetParam().parts.D_Part);
}

// The fraction is added even below zero: -5 and 8/16 give -4.5, not -5.5. With 31 bits, 1073741824
// is half of 2^31, so 1 becomes 1.5. In the last case "x", "-" and "+" convert to 0, "12ab" to 12,
// and the tab stays inside its token, giving -7.
INSTANTIATE_TEST_SUITE_P(
    Answers, Sampling,
    ::testing::Values(SampleCase{"4", "25 8 1 2 3 ", 25.5, {25, 8, 1, 2, 3}},
                      SampleCase{"4", "-5 8 -3 0 0 ", -4.5, {-5, 8, -3, 0, 0}},
                      SampleCase{"0", "25 3 0 0 0 ", 28.0, {25, 3, 0, 0, 0}},
                      SampleCase{"8", "21 128 0 0 0 ", 21.5, {21, 128, 0, 0, 0}},
                      SampleCase{"8", "-5 128 0 0 0 ", -4.5, {-5, 128, 0, 0, 0}},
                      SampleCase{"31", "1 1073741824 0 0 0 ", 1.5, {1, 1073741824, 0, 0, 0}},
                      SampleCase{"4", "x - 12ab \t-7 + ", 0.0, {0, 0, 12, -7, 0}}));

TEST_F(ProtocolFixture, SampleQueryPurgesThenAsksAndWaits) {
    Connect();
    protocol.QuerySample();
    // The purge has to come before the command; after it, it could throw away the answer.
    EXPECT_EQ(log.WithoutReads(), (Events{"purge-rx", "write:GET\\r", "pause:170"}));
}

TEST_F(ProtocolFixture, SampleWithAnElevenCharacterTokenEndsTheProcess) {
    Connect();
    // The third token fills all eleven positions without a space, so the query ends there and the
    // last two tokens are never read.
    regulator.sample = "25 8 12345678901 0 0 ";
    EXPECT_EQ(ExitCodeOf([&] { protocol.QuerySample(); }), 1);
    EXPECT_EQ(Events(log.events.end() - 3, log.events.end()),
              (Events{"stop-sampling", kLost, "close"}));
}

// --- Every way to exit code 1, in a real child process ------------------------------------------

struct FatalCase {
    const char* name;
    // Plain function pointers, so the lambdas in the table must not capture anything.
    void (*setUp)(ScriptedRegulator&);
    void (*act)(RegulatorProtocol&);
};

class FatalEnds : public ::testing::TestWithParam<FatalCase> {
protected:
    // In this style the child starts the test program afresh and runs the test up to the death
    // statement, rather than continuing from a copy of the parent.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In the child: connect to a fake regulator, make it misbehave, run the exchange. The child's
// LoggingProcessEnd prints what happened before the end.
[[noreturn]] void RunFatal(const FatalCase& c) {
    EventLog log;
    FakeSerialChannel channel{log};
    RecordingPause pause{log};
    FakeOperator op{log};
    LoggingProcessEnd end{log};
    RegulatorProtocol protocol{channel, pause, op, end};
    ScriptedRegulator regulator;
    regulator.PlayOn(channel);
    // Codes 3 and 4 keep a failed set-up and an exchange that returned apart from the expected 1.
    if (!protocol.ConnectRegulator("COM1")) std::_Exit(3);
    // Leaves only events of the exchange in the log, so the pattern cannot match anything from the
    // connection.
    log.events.clear();
    c.setUp(regulator);
    c.act(protocol);
    std::_Exit(4);  // returned: not a fatal end
}

TEST_P(FatalEnds, StopSamplingThenTellThenCloseThenExitWithOne) {
    // The pattern is searched in the child's error output. The bars are escaped because they
    // separate events there and would otherwise mean alternatives.
    EXPECT_EXIT(RunFatal(GetParam()), ::testing::ExitedWithCode(1),
                "events:.*stop-sampling\\|message:The communication is lost!/Commincation "
                "Error!\\|close\\|");
}

// "25 8 " stops after two of five tokens, and resize(9) drops the tenth parameter, so both run
// into silence halfway through an answer. The last two cases call SendParam and GetAllParams
// directly, which shows that each ends the process without help from its callers.
INSTANTIATE_TEST_SUITE_P(
    Ways, FatalEnds,
    ::testing::Values(
        FatalCase{"SilentDuringSample", [](ScriptedRegulator& r) { r.sample = "25 8 "; },
                  [](RegulatorProtocol& p) { p.QuerySample(); }},
        FatalCase{"LongTokenInSample", [](ScriptedRegulator& r) { r.sample = "123456789012 "; },
                  [](RegulatorProtocol& p) { p.QuerySample(); }},
        FatalCase{"RefusedAcknowledgement", [](ScriptedRegulator& r) { r.acks = {"ERR!"}; },
                  [](RegulatorProtocol& p) { p.SaveParams(); }},
        FatalCase{"EmptyAcknowledgement", [](ScriptedRegulator& r) { r.acks = {""}; },
                  [](RegulatorProtocol& p) { p.SendParam("SET_T 1 \r"); }},
        FatalCase{"SilentParameterRead", [](ScriptedRegulator& r) { r.params.resize(9); },
                  [](RegulatorProtocol& p) { p.GetAllParams(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImmediateProcessEnd, EndsTheProcessWithTheCodeAtOnce) {
    // Set here too, because the set-up of FatalEnds does not run when this test is selected alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ImmediateProcessEnd end;
    EXPECT_EXIT(end.Exit(1), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace pidterm
