// `pidterm --tune` on a recording made by the simulator's batch mode, whose oven is known.

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <sstream>
#include <utility>

#include "BatchRun.h"
#include "GainText.h"
#include "RecordingFileSystem.h"
#include "RecordingReader.h"
#include "RecordingSamples.h"
#include "RegulatorDevice.h"
#include "Scenario.h"
#include "StepVerdict.h"
#include "SuggestionPredictor.h"
#include "TempFolder.h"
#include "TuneCommand.h"
#include "TuningAssistant.h"

namespace pidterm {
namespace {

TEST(TuneBatchRun, printsTheSimulatedOvensGainTimeConstantAndDeadTime) {
    const ScenarioParse parse = LoadScenario(PIDTERM_SCENARIOS "/fopdt-lt05.scenario");
    ASSERT_TRUE(parse.scenario) << parse.error;
    test::TempFolder folder;
    const std::string path = (folder.Path() / "run.csv").string();
    ASSERT_EQ(RunScenarioToFile(*parse.scenario, path), "");
    const auto files = MakeSystemRecordingFileSystem();
    std::ostringstream out, err;
    ASSERT_EQ(TuneCommand(path, std::nullopt, *files, out, err), 0) << err.str() << out.str();
    // K 120 degrees at full output over PWM_RES 1000 counts, T 60 s, L 30 s.
    std::smatch m;
    const std::string text = out.str();
    ASSERT_TRUE(std::regex_search(text, m,
                                  std::regex(R"(K = ([0-9.]+) degrees per output unit\n  T = )"
                                             R"(([0-9.]+) s\n  L = ([0-9.]+) s)")))
        << text;
    EXPECT_NEAR(std::stod(m[1]), 0.12, 0.0036);
    EXPECT_NEAR(std::stod(m[2]), 60, 3);
    EXPECT_NEAR(std::stod(m[3]), 30, 3);
}

// The samples of `run` from `from` to `to` seconds, as a live run connected at `from` has them.
RunSamples Between(const RunSamples& run, double from, double to) {
    RunSamples part;
    part.settings = run.settings;
    part.saves = run.saves;
    for (std::size_t k = 0; k < run.Size(); ++k) {
        if (run.seconds[k] < from || run.seconds[k] > to) continue;
        part.seconds.push_back(run.seconds[k]);
        part.temperature.push_back(run.temperature[k]);
        part.proportional.push_back(run.proportional[k]);
        part.integral.push_back(run.integral[k]);
        part.differential.push_back(run.differential[k]);
        part.setPoint.push_back(run.setPoint[k]);
        part.settingsIndex.push_back(run.settingsIndex[k]);
    }
    return part;
}

// The operator's natural flow: connected to an oven at rest, 30 s of it, a set point step and 70 s
// of its answer. The integral moves by less than a count a sample near the set point; read over
// spans its scale is known well enough for gains, and the oven is identified.
TEST(TuneBatchRun, aHundredSecondRunAroundAStepGetsGains) {
    Scenario scenario;
    for (const auto& [key, value] :
         {std::pair{"time_constant", "20"}, std::pair{"dead_time", "2"}, std::pair{"noise", "0.05"},
          std::pair{"law", "range"}, std::pair{"scale_p", "0.5"}, std::pair{"scale_i", "0.25"},
          std::pair{"scale_d", "2"}, std::pair{"SET_T", "60"}, std::pair{"PG", "50"},
          std::pair{"IG", "1"}, std::pair{"DG", "0"}, std::pair{"RR", "30"},
          std::pair{"duration", "470"}, std::pair{"save", "400 SET_T=80"}})
        ASSERT_EQ(ApplyScenarioSetting(scenario, key, value), "") << key;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        scenario.plant.seed = seed;
        RecordingReader reader("short");
        reader.Feed(RunScenario(scenario, {false, true}).recording);
        const RecordingLoad load = reader.Finish();
        ASSERT_TRUE(load.recording) << load.error;
        const RunSamples run = Between(SamplesOf(*load.recording), 370, 470);
        const std::vector<StepSpan> steps = StepsOf(run);
        ASSERT_EQ(steps.size(), 1u);
        const TuningAnalysis a = AnalyseStep(run, steps[0]);
        ASSERT_EQ(a.refusal, "") << AnalysisText(a);
        EXPECT_FALSE(a.suggestions.empty());
        const OvenModel& m = a.fit.Chosen().model;
        EXPECT_NEAR(m.gain, 0.12, 0.03 * 0.12) << AnalysisText(a);
        EXPECT_NEAR(m.lag, 20, 0.05 * 20) << AnalysisText(a);
        EXPECT_NEAR(m.deadTime, 2, 0.4) << AnalysisText(a);
        EXPECT_NEAR(a.law.integral.scale, 0.25, 0.03 * 0.25) << AnalysisText(a);
    }
}

// A step as wide as the regulation range: the error starts at the range's edge within the noise,
// and the regulator, five loops a sample, switches between full output and its law between the
// samples. Taken as held, the output the samples show read the dead time more than 0.6 s off on
// every seed here (and the lag up to 7.5 % short over 30 seeds); its mean fitted, the oven comes
// out as the simulator's.
TEST(TuneBatchRun, aStepAsWideAsTheRangeIsReadWithTheOutputAtItsEdgeFitted) {
    const ScenarioParse parse = LoadScenario(PIDTERM_SCENARIOS "/wide-step.scenario");
    ASSERT_TRUE(parse.scenario) << parse.error;
    Scenario scenario = *parse.scenario;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        scenario.plant.seed = seed;
        RecordingReader reader("wide");
        reader.Feed(RunScenario(scenario, {false, true}).recording);
        const RecordingLoad load = reader.Finish();
        ASSERT_TRUE(load.recording) << load.error;
        const RunSamples run = SamplesOf(*load.recording);
        const std::vector<StepSpan> steps = StepsOf(run);
        ASSERT_EQ(steps.size(), 1u);
        const TuningAnalysis a = AnalyseStep(run, steps[0]);
        const OvenModel& m = a.fit.Chosen().model;
        EXPECT_NEAR(m.gain, 0.12, 0.03 * 0.12) << "seed " << seed << "\n" << AnalysisText(a);
        EXPECT_NEAR(m.lag, 60, 0.05 * 60) << "seed " << seed << "\n" << AnalysisText(a);
        EXPECT_NEAR(m.deadTime, 6, 0.6) << "seed " << seed << "\n" << AnalysisText(a);
        EXPECT_NE(ModelText(a).find("Note: The output is not known over "), std::string::npos)
            << ModelText(a);
    }
}

TuningAnalysis AnalyseScenario(const std::string& file, unsigned seed) {
    const ScenarioParse parse = LoadScenario(PIDTERM_SCENARIOS "/" + file);
    EXPECT_TRUE(parse.scenario) << parse.error;
    if (!parse.scenario) return {};
    Scenario scenario = *parse.scenario;
    scenario.plant.seed = seed;
    RecordingReader reader(file);
    reader.Feed(RunScenario(scenario, {false, true}).recording);
    const RecordingLoad load = reader.Finish();
    EXPECT_TRUE(load.recording) << load.error;
    if (!load.recording) return {};
    const RunSamples run = SamplesOf(*load.recording);
    const std::vector<StepSpan> steps = StepsOf(run);
    EXPECT_FALSE(steps.empty());
    return steps.empty() ? TuningAnalysis{} : AnalyseStep(run, steps.back());
}

// A tight loop on a fast oven (T 10 s, L 1 s, PG 15): in the 2.9 s pause at the change the
// regulator's output falls from 230 counts to 160 as the oven answers. Taken as the first
// sample's after the pause, the output read T 20 % and L 0.4 s short on every seed; with the law
// run through the pause on the oven fitted, the oven comes out as the simulator's.
TEST(TuneBatchRun, aTightLoopsOutputInThePauseAtTheChangeIsTheLaws) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const TuningAnalysis a = AnalyseScenario("fast-loop-pwm255.scenario", seed);
        const OvenModel& m = a.fit.firstOrder.model;
        EXPECT_NEAR(m.gain, 120.0 / 255, 0.03 * 120 / 255) << "seed " << seed;
        EXPECT_NEAR(m.lag, 10, 0.05 * 10) << "seed " << seed << "\n" << AnalysisText(a);
        EXPECT_NEAR(m.deadTime, 1, 0.4) << "seed " << seed << "\n" << AnalysisText(a);
    }
}

// The gains in force predicted on the model against the step they gave. The tight loop's step
// under the model the pause's output used to read (T 8.1 s, L 0.6 s: it fitted the recorded
// output just as well) settles in a third of the time the oven took and overshoots a fifth as
// much; under the simulator's own oven it is reproduced. Where they disagree, every row is
// warned of with the numbers; on the ordinary first-order ovens nothing is said.
TEST(TuneBatchRun, aModelThatDoesNotReproduceTheMeasuredStepIsSaidSoWithTheNumbers) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        TuningAnalysis a = AnalyseScenario("fast-loop-pwm255.scenario", seed);
        ASSERT_EQ(a.refusal, "") << AnalysisText(a);
        const double ambient = a.fit.firstOrder.model.ambient;
        const struct {
            OvenModel model;
            bool reproduces;
        } rows[] = {
            {{120.0 / 255, 10, 0, 1, 22}, true},      // the simulator's oven
            {{0.4758, 8.1, 0, 0.6, ambient}, false},  // the fit with the pause's output held
        };
        for (const auto& row : rows) {
            a.fit.firstOrder.model = row.model;
            a.fit.twoLags.reset();
            const Reproduction r = ReproductionOf(a, SuggestionPredictor(a, {}).InForce());
            EXPECT_EQ(r.problem.empty(), row.reproduces)
                << "seed " << seed << " T " << row.model.lag << ": " << r.problem;
            if (!row.reproduces) {
                EXPECT_NE(r.problem.find("does not reproduce the measured step"),
                          std::string::npos);
                EXPECT_NE(r.problem.find("settling"), std::string::npos) << r.problem;
            }
        }
        a.doubt = "the model does not reproduce the measured step";
        const std::string text = AnalysisText(a);
        for (const Suggestion& s : a.suggestions) {
            const std::size_t row = text.find("  " + s.rule + " ");
            ASSERT_NE(row, std::string::npos) << text;
            EXPECT_NE(text.substr(row, text.find('\n', row) - row).find("not trusted"),
                      std::string::npos)
                << s.rule << "\n"
                << text;
        }
    }
    for (const char* file : {"fopdt-lt005.scenario", "fopdt-lt02.scenario", "fopdt-lt1.scenario",
                             "fopdt-t10-pwm255.scenario", "fast-loop-pwm255.scenario",
                             "near-zero-dead-time.scenario", "noise-01.scenario"})
        for (unsigned seed = 1; seed <= 2; ++seed) {
            const TuningAnalysis a = AnalyseScenario(file, seed);
            EXPECT_EQ(a.refusal, "") << file << " seed " << seed;
            EXPECT_EQ(a.doubt, "") << file << " seed " << seed;
        }
}

// `--tune` on a recording of the regulator that holds its gains with one decimal: the step read
// with the gains it reported ("50.0", "0.3"), and SIMC's texts, decimal where a whole field could
// only give 0 or 1, taken by that regulator when saved, as every rule's are.
TEST(TuneBatchRun, decimalGainFieldsGetDecimalSuggestionsTheRegulatorTakes) {
    const ScenarioParse parse =
        LoadScenario(PIDTERM_SCENARIOS "/fopdt-t600-decimal-gains.scenario");
    ASSERT_TRUE(parse.scenario) << parse.error;
    const Scenario& scenario = *parse.scenario;
    test::TempFolder folder;
    const std::string path = (folder.Path() / "run.csv").string();
    ASSERT_EQ(RunScenarioToFile(scenario, path), "");
    const auto files = MakeSystemRecordingFileSystem();
    std::ostringstream out, err;
    ASSERT_EQ(TuneCommand(path, std::nullopt, *files, out, err), 0) << err.str() << out.str();
    const std::string text = out.str();
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n  measured +50\.0 +0\.3 +0\.0 )"))) << text;
    std::smatch simc;
    ASSERT_TRUE(
        std::regex_search(text, simc, std::regex(R"(\n  SIMC +([^ ]+) +([^ ]+) +([^ ]+) )")))
        << text;
    EXPECT_TRUE(std::regex_match(simc[2].str(), std::regex(R"(0\.[1-9])"))) << text;

    // The law read against the gains in force as they stand, PG 50.0 and IG 0.3: the scenario's
    // scales, P 0.5 and I 0.25.
    const TuningAnalysis a = AnalyseScenario("fopdt-t600-decimal-gains.scenario", 1);
    EXPECT_NEAR(a.law.proportional.scale, 0.5, 0.02 * 0.5) << AnalysisText(a);
    EXPECT_NEAR(a.law.integral.scale, 0.25, 0.02 * 0.25) << AnalysisText(a);
    std::vector<std::array<std::string, 3>> rows = {{simc[1], simc[2], simc[3]}};
    for (const Suggestion& s : a.suggestions)
        rows.push_back({s.propGain, s.intlGain, s.deriGain});
    for (const auto& [pg, ig, dg] : rows) {
        RegulatorDevice device(scenario.params, {}, nullptr, scenario.plant, scenario.law);
        const std::string save = "PG " + pg + " \rIG " + ig + " \rDG " + dg + " \r";
        EXPECT_EQ(device.Receive(SimTime{0}, save).answer, "OK! OK! OK! ") << save;
        EXPECT_DOUBLE_EQ(GainValue(device.Params().intlGain, 1), *GainTextValue(ig)) << save;
    }
}

}  // namespace
}  // namespace pidterm
