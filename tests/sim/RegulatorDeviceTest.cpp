/*
 * Tests the device's serial protocol: bytes go in through Receive, and the answer is compared byte
 * for byte, trailing spaces included. Most tests send at time zero through Send, which keeps the
 * noiseless plant at its starting temperature and makes samples predictable. The device remembers
 * its unfinished line, its parameters and its fault counters between calls, so the order of the
 * lines within a test matters and each test builds its own device. The tables cover plain
 * commands, value commands, gains with decimals and injected faults.
 */
#include "RegulatorDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pidterm {
namespace {

using std::chrono::seconds;

/// A flash that remembers what it was given and can be made to fail.
struct RecordingStorage final : ParamStorage {
    // Records the values before reporting the result, so saved counts attempts: with works set to
    // false it still grows.
    bool Save(const RegulatorParams& params) override {
        saved.push_back(params);
        return works;
    }
    std::vector<RegulatorParams> saved;
    bool works = true;
};

// A plant without noise, so that sample answers are exact.
const ThermalPlantConfig kQuietPlant{.ambient = 22.0, .noiseSigma = 0.0};

// Time zero on each call means that the plant does not move between commands. The hangUp flag is
// dropped here, so tests that need it call Receive themselves.
std::string Send(RegulatorDevice& device, std::string_view bytes) {
    return device.Receive(SimTime{0}, bytes).answer;
}

struct CommandCase {
    const char* name;
    std::string line;  // without the carriage return
    std::string answer;
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, AreAnsweredWithTheirExactBytes) {
    RegulatorDevice device({}, {}, nullptr, kQuietPlant);
    EXPECT_EQ(Send(device, GetParam().line + '\r'), GetParam().answer);
}

// "ERR? " answers a line that matches no command, and "ERR! " a known keyword whose value is
// missing or refused. A line may have 64 characters; from 65 on it gets no answer at all, even
// when it starts like a valid command, as the last row does with 9 + 60 = 69. The explicit length
// of 4 keeps the zero byte, which would otherwise end the string after "GE".
INSTANTIATE_TEST_SUITE_P(
    RegulatorDevice, Commands,
    ::testing::Values(
        CommandCase{"WakeUp", "", ""}, CommandCase{"Connect", "CONNECT", "OK!"},
        CommandCase{"AllParams", "GET_ALL_PARAMS", "60 50 2 20 1000 600 100 10 1000 4 "},
        // 22 C is 352/16; outside the range the heater is fully on and the integral cleared.
        CommandCase{"Sample", "GET", "22 0 1000 0 0 "},
        CommandCase{"SetPoint", "SET_T 70 ", "OK! "}, CommandCase{"LowerCase", "connect", "ERR? "},
        CommandCase{"TrailingSpace", "GET ", "ERR? "},
        CommandCase{"LineFeedFirst", "\nGET", "ERR? "},
        CommandCase{"ZeroByteInside", std::string("GE\0T", 4), "ERR? "},
        CommandCase{"KeywordAlone", "SET_T", "ERR! "},
        CommandCase{"UnknownKeyword", "XX 5 ", "ERR? "},
        CommandCase{"LongestLine", std::string(64, 'A'), "ERR? "},
        CommandCase{"OverlongLine", std::string(65, 'A'), ""},
        CommandCase{"OverlongValueCommand", "SET_T 70 " + std::string(60, ' '), ""}),
    [](const auto& info) { return info.param.name; });

struct ValueCase {
    std::string line;
    bool accepted;
    // A pointer to member lets each row choose the parameter to look at, so one test body serves
    // all of them.
    std::int32_t RegulatorParams::*member;
    std::int32_t value;  // what the member holds afterwards
};

class ValueCommands : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueCommands, StoreValidValuesAndRefuseTheRest) {
    // Declared before the device, which keeps a pointer to it and calls it during Send, so that it
    // is destroyed after the device.
    RecordingStorage flash;
    RegulatorDevice device({}, {}, &flash, kQuietPlant);
    const ValueCase& c = GetParam();
    EXPECT_EQ(Send(device, c.line + '\r'), c.accepted ? "OK! " : "ERR! ");
    // For a refused line the row gives the default here, which proves that the old value survived.
    EXPECT_EQ(device.Params().*c.member, c.value);
    // Stops the test on a mismatch, because saved[0] is read next. A refused value must not reach
    // the flash at all.
    ASSERT_EQ(flash.saved.size(), c.accepted ? 1u : 0u);
    if (c.accepted) {
        // One changed value causes the whole parameter set to be saved, not just that value.
        EXPECT_EQ(flash.saved[0], device.Params());
    }
}

// The value must be closed by a space and may have at most ten characters: 0000000070 has ten and
// is taken as 70, while one more zero gets it refused although the number is the same. Signs are
// narrow too: -0 counts as 0, but +70 is refused. The rows have no names, so tests are numbered by
// position and a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    RegulatorDevice, ValueCommands,
    ::testing::Values(ValueCase{"SET_T 70 ", true, &RegulatorParams::setPoint, 70},
                      ValueCase{"RR 0 ", true, &RegulatorParams::regulationRange, 0},
                      ValueCase{"PG 10000 ", true, &RegulatorParams::propGain, 10000},
                      ValueCase{"IG 7 ", true, &RegulatorParams::intlGain, 7},
                      ValueCase{"DG 0 ", true, &RegulatorParams::deriGain, 0},
                      ValueCase{"PL 65535 ", true, &RegulatorParams::propLimit, 65535},
                      ValueCase{"IL 1 ", true, &RegulatorParams::intlLimit, 1},
                      ValueCase{"DL 12 ", true, &RegulatorParams::deriLimit, 12},
                      ValueCase{"PWM_RES 1 ", true, &RegulatorParams::pwmResolution, 1},
                      ValueCase{"SET_T 0000000070 ", true, &RegulatorParams::setPoint, 70},
                      ValueCase{"SET_T -0 ", true, &RegulatorParams::setPoint, 0},
                      ValueCase{"SET_T  ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T 251 ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T -1 ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T +70 ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T 7x ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T - ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T 70", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T  70 ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"SET_T 00000000070 ", false, &RegulatorParams::setPoint, 60},
                      ValueCase{"PWM_RES 0 ", false, &RegulatorParams::pwmResolution, 1000},
                      ValueCase{"PG 10001 ", false, &RegulatorParams::propGain, 50},
                      ValueCase{"PG 12.5 ", false, &RegulatorParams::propGain, 50},
                      ValueCase{"PG 12.0 ", false, &RegulatorParams::propGain, 50},
                      ValueCase{"PL 99999999999 ", false, &RegulatorParams::propLimit, 1000}));

// A regulator that holds its gains with decimals keeps them as tenths (one decimal) or
// hundredths (two); the other six values stay whole.
struct DecimalCase {
    int decimals;
    std::string line;
    bool accepted;
    std::int32_t RegulatorParams::*member;
    std::int32_t value;  // what the member holds afterwards, in its stored units
};

class DecimalGains : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalGains, TakeAsManyDecimalsAsHeldWithinTheRangeAndRefuseTheRest) {
    const DecimalCase& c = GetParam();
    RegulatorLaw law;
    law.gainDecimals = c.decimals;
    RecordingStorage flash;
    // The parameters must be in the units the law expects. With one decimal the default PG of 50
    // has to be stored as 500, since a plain 50 would act as 5.0.
    RegulatorDevice device(WithGainDecimals({}, 0, c.decimals), {}, &flash, kQuietPlant, law);
    EXPECT_EQ(Send(device, c.line + '\r'), c.accepted ? "OK! " : "ERR! ");
    EXPECT_EQ(device.Params().*c.member, c.value);
    EXPECT_EQ(flash.saved.size(), c.accepted ? 1u : 0u);
}

constexpr auto kPG = &RegulatorParams::propGain;
constexpr auto kIG = &RegulatorParams::intlGain;
constexpr auto kDG = &RegulatorParams::deriGain;

// Values are stored as whole multiples of the smallest decimal: with two decimals 1.5 becomes 150.
// Surplus decimals are refused, not rounded. The upper limit of 10000 scales as well, so with one
// decimal 10000.0 is stored as 100000 and 10000.1 is too large. Four decimals give 100000000,
// which still fits in 32 bits, and the text 10000.0000 just fits the ten characters. Refused rows
// expect the scaled default, such as 20 for IG 2.
INSTANTIATE_TEST_SUITE_P(
    RegulatorDevice, DecimalGains,
    ::testing::Values(
        DecimalCase{1, "IG 0.5 ", true, kIG, 5}, DecimalCase{1, "IG 0.0 ", true, kIG, 0},
        DecimalCase{1, "PG 10000.0 ", true, kPG, 100000},
        DecimalCase{1, "PG 10000 ", true, kPG, 100000},  // whole texts too
        DecimalCase{1, "DG 12.5 ", true, kDG, 125},
        DecimalCase{1, "IG 00000001.5 ", true, kIG, 15},    // ten characters
        DecimalCase{1, "IG 000000001.5 ", false, kIG, 20},  // eleven
        DecimalCase{1, "PG 10000.1 ", false, kPG, 500},
        DecimalCase{1, "IG 1.25 ", false, kIG, 20},  // more decimals than held
        DecimalCase{1, "IG ,5 ", false, kIG, 20}, DecimalCase{1, "IG 0,5 ", false, kIG, 20},
        DecimalCase{1, "IG .5 ", false, kIG, 20}, DecimalCase{1, "IG 5. ", false, kIG, 20},
        DecimalCase{1, "IG -0.5 ", false, kIG, 20}, DecimalCase{1, "IG 1e3 ", false, kIG, 20},
        DecimalCase{1, "IG 1.2.3 ", false, kIG, 20}, DecimalCase{1, "IG +0.5 ", false, kIG, 20},
        DecimalCase{1, "SET_T 70.0 ", false, &RegulatorParams::setPoint, 60},
        DecimalCase{1, "PL 1.5 ", false, &RegulatorParams::propLimit, 1000},
        DecimalCase{2, "IG 1.25 ", true, kIG, 125}, DecimalCase{2, "IG 1.5 ", true, kIG, 150},
        DecimalCase{2, "IG 0.125 ", false, kIG, 200},
        DecimalCase{4, "PG 10000.0000 ", true, kPG, 100000000}));

TEST(RegulatorDevice, DecimalGainsAreAnsweredWithTheDecimalsHeld) {
    for (const auto& [decimals, answer] :
         {std::pair{0, "60 12 0 20 1000 600 100 10 1000 4 "},
          std::pair{1, "60 12.5 0.4 20.0 1000 600 100 10 1000 4 "},
          std::pair{2, "60 12.50 0.40 20.00 1000 600 100 10 1000 4 "}}) {
        RegulatorLaw law;
        law.gainDecimals = decimals;
        RegulatorDevice device(WithGainDecimals({}, 0, decimals), {}, nullptr, kQuietPlant, law);
        // A device without decimals refuses "12.5", so that round sends whole numbers instead.
        const std::string pg = decimals == 0 ? "PG 12 \r" : "PG 12.5 \r";
        const std::string ig = decimals == 0 ? "IG 0 \r" : "IG 0.4 \r";
        ASSERT_EQ(Send(device, pg + ig), "OK! OK! ") << decimals;
        // The answer pads to the number of decimals held, 12.5 becoming 12.50 with two. DG was
        // never set here, so its 20.0 and 20.00 show the default in scaled units.
        EXPECT_EQ(Send(device, "GET_ALL_PARAMS\r"), answer);
    }
}

// The answer is the same as for an invalid value, and the old set point stays in force, so the
// running value does not differ from the stored one. Without any storage, as the tests passing
// nullptr show, values are accepted and kept in memory only.
TEST(RegulatorDevice, ValueThatTheFlashCannotKeepIsRefusedAndForgotten) {
    RecordingStorage flash;
    flash.works = false;
    RegulatorDevice device({}, {}, &flash, kQuietPlant);
    EXPECT_EQ(Send(device, "SET_T 70 \r"), "ERR! ");
    EXPECT_EQ(device.Params().setPoint, 60);
}

TEST(RegulatorDevice, CommandsSplitAcrossChunksAndSharingOneAreAllAnswered) {
    RegulatorDevice device({}, {}, nullptr, kQuietPlant);
    EXPECT_EQ(Send(device, "CONN"), "");
    // The chunk first completes CONNECT, then holds an empty line, which has no answer, then a
    // full SET_T, and ends in half a command that waits for the next chunk. The two answers are
    // joined without a separator.
    EXPECT_EQ(Send(device, "ECT\r\rSET_T 65 \rGET_ALL_"), "OK!OK! ");
    EXPECT_EQ(Send(device, "PARAMS\r"), "65 50 2 20 1000 600 100 10 1000 4 ");
}

TEST(RegulatorDevice, OverlongLineIsDroppedUpToItsCarriageReturnOnly) {
    RegulatorDevice device({}, {}, nullptr, kQuietPlant);
    EXPECT_EQ(Send(device, std::string(40, 'x')), "");
    // Neither chunk is too long alone; the line reaches 40 + 47 = 87 characters only across both.
    // The CONNECT at its end belongs to the dropped line and must not be answered.
    EXPECT_EQ(Send(device, std::string(40, 'x') + "CONNECT"), "");
    EXPECT_EQ(Send(device, "\rCONNECT\r"), "OK!");
}

TEST(RegulatorDevice, SampleSplitsTheFixedPointTemperatureTowardMinusInfinity) {
    // -4.5 C is -72/16: floor(-4.5) = -5, and -5 + 8/16 = -4.5.
    ThermalPlantConfig cold = kQuietPlant;
    cold.ambient = -4.5;
    RegulatorParams params;
    params.setPoint = 0;
    RegulatorDevice device(params, {}, nullptr, cold);
    ASSERT_EQ(device.MeasuredFixed(), -72);
    // Only the two temperature numbers matter here, so the constituents after them are cut off.
    // Rounding toward zero would give -4 and -8 instead of -5 and 8.
    EXPECT_EQ(Send(device, "GET\r").substr(0, 5), "-5 8 ");
}

TEST(RegulatorDevice, SampleFollowsTheSimulatedClock) {
    RegulatorDevice device({}, {}, nullptr, kQuietPlant);
    const std::string first = Send(device, "GET\r");
    // Asking twice for the same moment must not advance the plant, so both answers agree whichever
    // call runs first.
    EXPECT_EQ(device.Receive(seconds(5), "GET\r").answer,
              device.Receive(seconds(5), "GET\r").answer);
    EXPECT_NE(device.Receive(seconds(10), "GET\r").answer, first);
    // The heater is fully on for these 10 s, which brings the plant to about 22 + 120 * (1 -
    // exp(-1/6)) = 40 degrees, well above the bound.
    EXPECT_GT(device.Temperature(), 30.0);
}

// ---- fault injection -------------------------------------------------------------------------

std::vector<std::string> SendEach(RegulatorDevice& device, const std::vector<std::string>& lines) {
    std::vector<std::string> answers;
    for (const std::string& line : lines) {
        // Sends line by line, so that each answer gets its own entry and silence shows up as an
        // empty string.
        answers.push_back(Send(device, line + '\r'));
    }
    return answers;
}

// Lines and answers pair up by index and are compared as whole lists, so both need the same
// length, with "" for each unanswered line.
struct FaultCase {
    const char* name;
    FaultConfig faults;
    std::vector<std::string> lines;
    std::vector<std::string> answers;
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ChangeExactlyTheAnswersTheyNameFor) {
    RegulatorDevice device({}, GetParam().faults, nullptr, kQuietPlant);
    EXPECT_EQ(SendEach(device, GetParam().lines), GetParam().answers);
}

// Starts from the default configuration, so a case differs from a healthy device only in what its
// lambda sets. A lambda passed here must not capture anything, or it would not convert to a
// function pointer.
FaultConfig With(void (*set)(FaultConfig&)) {
    FaultConfig f;
    set(f);
    return f;
}

// Holds only for the default parameters at 22 degrees and time zero.
const std::string kSample = "22 0 1000 0 0 ";
const std::string kParams = "60 50 2 20 1000 600 100 10 1000 4 ";

// Each fault counts its own kind of event. Empty lines are not connection attempts, so the third
// CONNECT is answered although it is the sixth line. silentAfter counts samples: with 2, the third
// GET starts a silence that then covers every command in the list, and with 0 even the first
// CONNECT gets nothing. badAck counts value commands, and the refused RR 5 is not stored, so the
// range still reads 10. The long token pads 22 to eleven characters in the second sample only.
INSTANTIATE_TEST_SUITE_P(
    RegulatorDevice, Faults,
    ::testing::Values(FaultCase{"ConnectOnThirdAttempt",
                                With([](FaultConfig& f) { f.connectOnAttempt = 3; }),
                                {"", "CONNECT", "", "CONNECT", "", "CONNECT", "CONNECT"},
                                {"", "", "", "", "", "OK!", "OK!"}},
                      FaultCase{"NeverConnect",
                                With([](FaultConfig& f) { f.neverConnect = true; }),
                                {"CONNECT", "CONNECT", "CONNECT", "CONNECT", "GET_ALL_PARAMS"},
                                {"", "", "", "", kParams}},
                      FaultCase{"ConnectExtraByte",
                                With([](FaultConfig& f) { f.connectExtraByte = true; }),
                                {"CONNECT"},
                                {"OK! "}},
                      FaultCase{
                          "SilentAfterTwoSamples",
                          With([](FaultConfig& f) { f.silentAfter = 2; }),
                          {"CONNECT", "GET", "GET", "GET", "CONNECT", "GET_ALL_PARAMS", "PG 5 "},
                          {"OK!", kSample, kSample, "", "", "", ""}},
                      FaultCase{"SilentFromTheStart",
                                With([](FaultConfig& f) { f.silentAfter = 0; }),
                                {"CONNECT", "GET"},
                                {"", ""}},
                      FaultCase{"BadSecondAck",
                                With([](FaultConfig& f) { f.badAck = 2; }),
                                {"SET_T 70 ", "RR 5 ", "PG 40 ", "GET_ALL_PARAMS"},
                                {"OK! ", "ERR! ", "OK! ", "70 40 2 20 1000 600 100 10 1000 4 "}},
                      FaultCase{"LongTokenAtSecondSample",
                                With([](FaultConfig& f) { f.longTokenAt = 2; }),
                                {"GET", "GET", "GET"},
                                {kSample, "00000000022 0 1000 0 0 ", kSample}},
                      FaultCase{"LineFeedAfterParams",
                                With([](FaultConfig& f) { f.lfAfterParams = true; }),
                                {"GET_ALL_PARAMS", "SET_T 70 "},
                                {kParams + "\n", "OK! "}}),
    [](const auto& info) { return info.param.name; });

TEST(RegulatorDevice, HangsUpAtTheGetAfterTheAnsweredSamplesAndThenIgnoresEverything) {
    FaultConfig faults;
    faults.hangupAfter = 1;
    RegulatorDevice device({}, faults, nullptr, kQuietPlant);
    const auto first = device.Receive(SimTime{0}, "GET\r");
    EXPECT_EQ(first.answer, kSample);
    EXPECT_FALSE(first.hangUp);
    // With one sample answered, the GET in the middle triggers the hang-up. The CONNECT before it
    // is still answered in the same result, and the one after it is lost.
    const auto second = device.Receive(SimTime{0}, "CONNECT\rGET\rCONNECT\r");
    EXPECT_EQ(second.answer, "OK!");
    EXPECT_TRUE(second.hangUp);
    const auto after = device.Receive(SimTime{0}, "CONNECT\r");
    EXPECT_EQ(after.answer, "");
    // The hang-up is lasting: later calls report it again instead of returning to normal.
    EXPECT_TRUE(after.hangUp);
}

TEST(RegulatorDevice, NegativeLongTokenKeepsItsSignAndElevenCharacters) {
    FaultConfig faults;
    faults.longTokenAt = 1;
    ThermalPlantConfig cold = kQuietPlant;
    cold.ambient = -4.5;
    RegulatorParams params;
    params.setPoint = 0;
    RegulatorDevice device(params, faults, nullptr, cold);
    // The sign counts as one of the eleven characters, so ten digits follow it, and the separating
    // space makes twelve.
    EXPECT_EQ(Send(device, "GET\r").substr(0, 12), "-0000000005 ");
}

}  // namespace
}  // namespace pidterm
