/*
 * Runs the simulator's real executable through the shell and judges it by its exit code and by the
 * file it records. The expected recording is made in-process from the same scenario, so the
 * command line and the library are held to the same bytes.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BatchRun.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;

// The status from std::system is not the exit code itself and has to be unpacked. A run ended by a
// signal gives -1, which matches no expected code.
int RunSim(const std::string& arguments) {
    const std::string command = std::string("'") + REGULATOR_SIM_PATH + "' " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The command line's recording is the library's for the same scenario, the options applied
// after the file.
TEST(BatchCommand, RecordsWhatRunScenarioRecords) {
    const fs::path scenario = fs::path(PIDTERM_SCENARIO_DIR) / "noise-02.scenario";
    const fs::path out = fs::temp_directory_path() / "pidterm-batch-command-test.csv";
    ASSERT_EQ(RunSim("--batch '" + scenario.string() +
                     "' --seed 9 --jitter 3 --dead-time 20 --record '" + out.string() + "'"),
              0);
    ScenarioParse parsed = LoadScenario(scenario.string());
    ASSERT_TRUE(parsed.scenario);
    // The same three values as the options above, set by hand after loading.
    parsed.scenario->plant.seed = 9;
    parsed.scenario->jitterMs = 3.0;
    parsed.scenario->plant.deadTime = 20.0;
    EXPECT_EQ(Contents(out), RunScenario(*parsed.scenario).recording);
    fs::remove(out);
}

TEST(BatchCommand, BadScenarioIsACommandLineError) {
    EXPECT_EQ(RunSim("--batch /nonexistent.scenario 2>/dev/null"), 2);
    // The scenario is one of the shipped ones, so the 2 comes from the gain change options rather
    // than the file.
    EXPECT_EQ(RunSim("--batch '" + (fs::path(PIDTERM_SCENARIO_DIR) / "two-lags.scenario").string() +
                     "' --gain-change -0.3 --change-from 90 --change-to 80 >/dev/null 2>&1"),
              2);
}

}  // namespace
}  // namespace pidterm
