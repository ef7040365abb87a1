// `pidterm --tune` on a recording made by the simulator's batch mode, whose oven is known.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "BatchRun.h"
#include "RecordingFileSystem.h"
#include "Scenario.h"
#include "TempFolder.h"
#include "TuneCommand.h"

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

}  // namespace
}  // namespace pidterm
