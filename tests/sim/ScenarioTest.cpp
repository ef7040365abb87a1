/*
 * Tests how text becomes the settings of a simulated run, from scenario files and from
 * command-line options. ParseScenario works on text and LoadScenario on a path; both give either a
 * complete scenario or an error message. ParseSimOptions follows the same pattern and collects
 * scenario settings as pairs of name and text. The tests therefore check that the optional holds
 * something before they read through it, and they compare error messages word for word, so a
 * changed wording breaks them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Scenario.h"
#include "SimOptions.h"

namespace pidterm {
namespace {

TEST(Scenario, FileSetsEveryPartOfTheRun) {
    const ScenarioParse parsed = ParseScenario(R"(# a comment line
name = two lags
gain = 80           # degrees at full output
time_constant = 45
sensor_lag = 15
dead_time = 7.5
heat_only = no
gain_change = -0.3
change_from = 50
change_to = 200
noise = 0.2
spike_rate = 0.01
spike_size = 3
seed = 42
door = 300 0.5 60
ambient_step = 200 17
law = pid
scale_p = 0.5
scale_i = 0.1
scale_d = 2
loop_period = 0.05
SET_T = 80
PG = 40
duration = 900
save = 600 SET_T=50
save = 400 PG=30 IG=3
jitter = 4
)");
    // Must end the test on failure, since the next line dereferences the optional. The message
    // shows which line of the text was refused.
    ASSERT_TRUE(parsed.scenario) << parsed.error;
    const Scenario& s = *parsed.scenario;
    EXPECT_EQ(s.name, "two lags");
    // Exact comparison of doubles works in this test because the text and the C++ literal denote
    // the same decimal number and give the same nearest double.
    EXPECT_EQ(s.plant.gain, 80.0);
    EXPECT_EQ(s.plant.timeConstant, 45.0);
    EXPECT_EQ(s.plant.sensorLag, 15.0);
    EXPECT_EQ(s.plant.deadTime, 7.5);
    EXPECT_FALSE(s.plant.heatOnly);
    EXPECT_EQ(s.plant.gainChange, -0.3);
    EXPECT_EQ(s.plant.noiseSigma, 0.2);
    EXPECT_EQ(s.plant.spikeSize, 3.0);
    EXPECT_EQ(s.plant.seed, 42u);
    using K = Disturbance::Kind;
    // The door line has a time, an amount and a duration, and turns into two events: 0.5 at 300 s
    // and back to 0 at 300 + 60 = 360 s. The ambient step stands after the door in the text but
    // comes first here, because the events are sorted by time.
    const std::vector<Disturbance> disturbances = {
        {200.0, K::Ambient, 17.0}, {300.0, K::Door, 0.5}, {360.0, K::Door, 0.0}};
    EXPECT_EQ(s.plant.disturbances, disturbances);
    EXPECT_EQ(s.law.kind, RegulatorLaw::Kind::PidEverywhere);
    EXPECT_EQ(s.law.scaleI, 0.1);
    EXPECT_EQ(s.law.period, 0.05);
    EXPECT_EQ(s.params.setPoint, 80);
    EXPECT_EQ(s.params.propGain, 40);
    // IG appears only inside a save at 400 s, which must not leak into the values the run starts
    // with.
    EXPECT_EQ(s.params.intlGain, RegulatorParams{}.intlGain);
    EXPECT_EQ(s.duration, 900.0);
    ASSERT_EQ(s.saves.size(), 2u);  // in time order
    // The values inside one save keep the order in which they were written, PG before IG, while
    // the saves themselves are sorted.
    EXPECT_EQ(s.saves[0], (ScheduledSave{400.0, {{"PG", 30}, {"IG", 3}}}));
    EXPECT_EQ(s.saves[1], (ScheduledSave{600.0, {{"SET_T", 50}}}));
    EXPECT_EQ(s.jitterMs, 4.0);
}

TEST(Scenario, EmptyFileIsTheLiveSimulatorsOven) {
    const ScenarioParse parsed = ParseScenario("\n# nothing\n");
    ASSERT_TRUE(parsed.scenario);
    // Blank lines and comments change nothing, so each setting keeps its default. The comparison
    // covers the whole scenario.
    EXPECT_EQ(*parsed.scenario, Scenario{});
}

struct BadLine {
    const char* name;
    const char* text;
    const char* error;
};

class BadScenario : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadScenario, IsRefusedNamingTheLine) {
    const ScenarioParse parsed = ParseScenario(std::string("gain = 100\n") + GetParam().text);
    EXPECT_FALSE(parsed.scenario);
    EXPECT_EQ(parsed.error, GetParam().error);
}

// A number must use up its whole text, so 100x is refused. Values in a save are checked while
// reading, not when their time comes: SET_T=300 fails at once because the regulator takes at most
// 250. The last row has no line number in its message, since each of its lines is valid alone and
// only the pair of change_from and change_to is wrong.
INSTANTIATE_TEST_SUITE_P(
    Scenario, BadScenario,
    ::testing::Values(
        BadLine{"UnknownKey", "colour = red", "line 2: unknown setting 'colour'"},
        BadLine{"NoEquals", "gain 100", "line 2: not 'key = value'"},
        BadLine{"NotANumber", "dead_time = soon",
                "line 2: dead_time needs a number from 0 to 100000"},
        BadLine{"NegativeNoise", "noise = -0.1", "line 2: noise needs a number from 0 to 100"},
        BadLine{"TrailingJunk", "gain = 100x", "line 2: gain needs a number from 1e-06 to 10000"},
        BadLine{"ZeroTimeConstant", "time_constant = 0",
                "line 2: time_constant needs a number from 0.001 to 1e+06"},
        BadLine{"ValueTheRegulatorRefuses", "save = 10 SET_T=300",
                "line 2: save has 'SET_T=300', not a value the regulator takes"},
        BadLine{"SaveWithoutValues", "save = 10",
                "line 2: save needs a time in seconds and one or more KEY=VALUE (SET_T=80 PG=40)"},
        BadLine{"UnknownLaw", "law = fuzzy", "line 2: law needs range or pid"},
        BadLine{"ParamOutOfRange", "PWM_RES = 0",
                "line 2: PWM_RES needs a whole number from 1 to 65535"},
        BadLine{"EmptySpan", "gain_change = -0.3\nchange_from = 200\nchange_to = 50",
                "change_to must lie above change_from"}),
    [](const auto& info) { return info.param.name; });

// The gains given before the key keep their values, those after it may have its decimals, and
// so may the saves' gains; the other values stay whole.
TEST(Scenario, GainDecimalsHoldTheGainsWithThatManyDecimals) {
    // The position of gain_decimals matters. PG = 40 and DG=3 stand before it and end up as 4000
    // and 300, keeping their meaning in hundredths. IG = 0.35 is allowed only because it comes
    // after the key, and is held as 35. SET_T=80 is not a gain and stays 80.
    const ScenarioParse parsed = ParseScenario(R"(PG = 40
save = 100 DG=3
gain_decimals = 2
IG = 0.35
save = 200 PG=12.5 SET_T=80
)");
    ASSERT_TRUE(parsed.scenario) << parsed.error;
    const Scenario& s = *parsed.scenario;
    EXPECT_EQ(s.law.gainDecimals, 2);
    EXPECT_EQ(s.params.propGain, 4000);
    EXPECT_EQ(s.params.intlGain, 35);
    EXPECT_EQ(s.params.deriGain, 2000);  // the default 20
    EXPECT_EQ(s.params.propLimit, RegulatorParams{}.propLimit);
    ASSERT_EQ(s.saves.size(), 2u);
    EXPECT_EQ(s.saves[0], (ScheduledSave{100.0, {{"DG", 300}}}));
    EXPECT_EQ(s.saves[1], (ScheduledSave{200.0, {{"PG", 1250}, {"SET_T", 80}}}));

    // The wording of the error depends on what is allowed at that point: a whole number while no
    // decimals are set, at most one decimal after gain_decimals = 1. RR is not a gain, so it still
    // needs a whole number then.
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        {"IG = 0.5\n", "line 1: IG needs a whole number from 0 to 10000"},
        {"gain_decimals = 1\nIG = 0.25\n",
         "line 2: IG needs a number from 0 to 10000 with at most one decimal"},
        {"gain_decimals = 1\nRR = 2.5\n", "line 2: RR needs a whole number from 0 to 250"},
        {"gain_decimals = 5\n", "line 1: gain_decimals needs a whole number from 0 to 4"},
        {"gain_decimals = 0.5\n", "line 1: gain_decimals needs a whole number from 0 to 4"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(ParseScenario(r.text).error, r.error) << r.text;
}

TEST(Scenario, EveryShippedFileReads) {
    int files = 0;
    // The directory comes from a macro that must be defined when this is compiled. A directory
    // that does not exist makes the iterator throw, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(PIDTERM_SCENARIO_DIR)) {
        if (entry.path().extension() != ".scenario") continue;
        ++files;
        const ScenarioParse parsed = LoadScenario(entry.path().string());
        EXPECT_TRUE(parsed.scenario) << parsed.error;
    }
    // Without this check an empty directory would pass, because the loop would have nothing to
    // test.
    EXPECT_GT(files, 0);
}

// The error gives the path and no line number, as no line was read.
TEST(Scenario, MissingFileIsNamed) {
    EXPECT_EQ(LoadScenario("/nonexistent/oven.scenario").error,
              "cannot read /nonexistent/oven.scenario");
}

TEST(SimOptions, ScenarioSettingsAreOptionsInTheirOrder) {
    // A value may follow as the next argument or after an equals sign, and in the second form it
    // may contain spaces. --plant has a field of its own and so does not appear among the
    // settings.
    const SimOptionsResult r = ParseSimOptions(
        {"--plant", "oven.scenario", "--dead-time", "12", "--door=300 0.5", "--SET_T", "80"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->plantPath, "oven.scenario");
    // Names lose their leading dashes but keep the inner hyphen, and values stay as text. The
    // order is part of the result, and it can matter: in a scenario, a gain with decimals is
    // accepted only after gain_decimals.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"dead-time", "12"}, {"door", "300 0.5"}, {"SET_T", "80"}};
    EXPECT_EQ(r.options->plantSettings, settings);
}

TEST(SimOptions, BatchOptionsAndTheirMistakes) {
    const SimOptionsResult batch =
        ParseSimOptions({"--batch", "a.scenario", "--seed", "7", "--record", "run.csv"});
    ASSERT_TRUE(batch.options) << batch.error;
    EXPECT_EQ(batch.options->batchPath, "a.scenario");
    EXPECT_EQ(batch.options->recordPath, "run.csv");
    // The argument after --dead-time is taken as its value although it starts with a dash. It is
    // then checked by the same range rule as in a scenario file, with the option named in front of
    // the message.
    EXPECT_EQ(ParseSimOptions({"--dead-time", "-1"}).error,
              "bad value '-1' for option '--dead-time': dead-time needs a number from 0 to 100000");
    // Some options depend on each other: recording works only together with a batch run, and a
    // batch run already has its scenario, so a second one through --plant is refused, not ignored.
    EXPECT_EQ(ParseSimOptions({"--record", "run.csv"}).error, "--record needs --batch");
    EXPECT_EQ(ParseSimOptions({"--batch", "a", "--plant", "b"}).error,
              "--batch already names the scenario; leave out --plant");
}

}  // namespace
}  // namespace pidterm
