/*
 * Checks how ParseSimOptions turns a list of arguments into a result, and what SimUsage prints. An
 * accepted command line fills `options`, and a refused one leaves it empty and puts the reason in
 * `error`. Each case parses its own list, so the tests share no state and can run in any order.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

namespace pidterm {
namespace {

TEST(SimOptions, NoArgumentsGiveAWellBehavedRegulator) {
    const auto result = ParseSimOptions({});
    ASSERT_TRUE(result.options);
    EXPECT_EQ(result.options->speed, 1.0);
    EXPECT_EQ(result.options->latencyMs, 0);
    EXPECT_EQ(result.options->faults.connectOnAttempt, 1);
    EXPECT_FALSE(result.options->faults.hangupAfter);
}

TEST(SimOptions, EveryFlagIsReadInBothSpellings) {
    // The numbers differ from flag to flag, so a value stored in the wrong field fails its check.
    const auto result = ParseSimOptions(
        {"--link", "/tmp/x", "--flash=/tmp/f", "--latency", "250", "--speed=2.5",
         "--connect-on-attempt", "3", "--never-connect", "--silent-after", "4", "--hangup-after=5",
         "--bad-ack", "6", "--long-token-at", "7", "--lf-after-params", "--connect-extra-byte"});
    ASSERT_TRUE(result.options) << result.error;
    // `o` refers into `result`, so the assertion above has to end the test first when there are no
    // options.
    const SimOptions& o = *result.options;
    EXPECT_EQ(o.linkPath, "/tmp/x");
    EXPECT_EQ(o.flashPath, "/tmp/f");
    EXPECT_EQ(o.latencyMs, 250);
    EXPECT_EQ(o.speed, 2.5);
    EXPECT_EQ(o.faults.connectOnAttempt, 3);
    EXPECT_TRUE(o.faults.neverConnect);
    EXPECT_EQ(o.faults.silentAfter, 4);
    EXPECT_EQ(o.faults.hangupAfter, 5);
    EXPECT_EQ(o.faults.badAck, 6);
    EXPECT_EQ(o.faults.longTokenAt, 7);
    EXPECT_TRUE(o.faults.lfAfterParams);
    EXPECT_TRUE(o.faults.connectExtraByte);
}

TEST(SimOptions, WrongCommandLinesAreRefusedWithAReason) {
    // NaN needs its own row because every ordered comparison with it is false, so a check for too
    // small or too large would let it through.
    const std::vector<std::vector<std::string>> wrong = {
        {"--frobnicate"},        {"--latency"},
        {"--latency", "-1"},     {"--latency", "1ms"},
        {"--speed", "0"},        {"--speed", "nan"},
        {"--speed", "1e9"},      {"--bad-ack", "0"},
        {"--link", ""},          {"--connect-on-attempt", "0"},
        {"--never-connect=yes"}, {"extra"},
        {"--session"},           {"--batch", "x", "--session", "--goal", "7"},
    };
    for (const auto& args : wrong) {
        const auto result = ParseSimOptions(args);
        // The label reads args[0], so a row must hold at least one argument.
        EXPECT_FALSE(result.options) << args[0];
        EXPECT_FALSE(result.error.empty()) << args[0];
    }
}

TEST(SimOptions, ABatchRunsTheTuningSessionWithItsGoal) {
    const auto result = ParseSimOptions({"--batch", "x", "--session", "--goal", "none"});
    ASSERT_TRUE(result.options) << result.error;
    EXPECT_TRUE(result.options->session);
    EXPECT_EQ(result.options->goal, "none");
    // Without --goal the session takes "5".
    EXPECT_EQ(ParseSimOptions({"--batch", "x", "--session"}).options->goal, "5");
}

TEST(SimOptions, HelpNamesEveryFlag) {
    const std::string usage = SimUsage();
    // This list is kept by hand: a new flag is checked only once it is added here.
    for (const char* flag :
         {"--link", "--flash", "--latency", "--speed", "--help", "--connect-on-attempt",
          "--never-connect", "--silent-after", "--hangup-after", "--bad-ack", "--long-token-at",
          "--lf-after-params", "--connect-extra-byte", "--session", "--goal"}) {
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    }
}

}  // namespace
}  // namespace pidterm
