// regulator-sim: a simulated PID temperature regulator on a pseudo-terminal.

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "FlashFile.h"
#include "PseudoTerminal.h"
#include "RegulatorDevice.h"
#include "Scenario.h"
#include "SessionBatchRun.h"
#include "SignalPipe.h"
#include "SimOptions.h"
#include "SimServer.h"
#include "SlaveLink.h"

namespace pidterm {
namespace {

// Turns the command line into one run and its exit status. The parsed options give a scenario,
// built and checked before anything runs, and then one of three paths takes it: a tuning session,
// a plain batch run, or serving a simulated device on a pseudo-terminal. Wrong options or a wrong
// scenario end with 2, a run that fails ends with 1 through Fail. Messages go to standard error,
// so standard output carries only the recording, the pty's path or the help text.
int Fail(const std::string& message) {
    std::cerr << "regulator-sim: " << message << '\n';
    return 1;
}

/// The scenario the options give: the file, then the settings on the command line.
std::optional<Scenario> ScenarioOf(const SimOptions& options, std::string& error) {
    // The batch file wins when both paths are set; with neither, the settings below are laid over
    // a default Scenario.
    const std::string& path = options.batchPath.empty() ? options.plantPath : options.batchPath;
    Scenario scenario;
    if (!path.empty()) {
        ScenarioParse parsed = LoadScenario(path);
        if (!parsed.scenario) {
            error = parsed.error;
            return std::nullopt;
        }
        scenario = std::move(*parsed.scenario);
    }
    for (const auto& [key, value] : options.plantSettings) {
        error = ApplyScenarioSetting(scenario, key, value);
        if (!error.empty()) return std::nullopt;
    }
    // Judges the merged result, so a default scenario and one changed by options are held to the
    // same rules as a file.
    error = CheckScenario(scenario);
    if (!error.empty()) return std::nullopt;
    return scenario;
}

int Batch(const Scenario& scenario, const std::string& recordPath) {
    if (recordPath.empty()) {
        // The flush comes before the stream is tested, so a write error still waiting in the
        // buffer counts as a failure.
        std::cout << RunScenario(scenario, {.keepSamples = false}).recording << std::flush;
        return std::cout ? 0 : Fail("cannot write the recording to standard output");
    }
    const std::string error = RunScenarioToFile(scenario, recordPath);
    return error.empty() ? 0 : Fail(error);
}

int BatchSession(const Scenario& scenario, const SimOptions& options) {
    // Any text but none and fast, so 5 as well, selects Overshoot5.
    const SelfTuneGoal goal = options.goal == "none"   ? SelfTuneGoal::NoOvershoot
                              : options.goal == "fast" ? SelfTuneGoal::FastestIn10
                                                       : SelfTuneGoal::Overshoot5;
    const SessionBatchResult result =
        RunSession(scenario, ScenarioSessionSettings(scenario, goal), {.keepSamples = false});
    // The summary goes to standard error so that it cannot mix with a recording sent to standard
    // output.
    std::cerr << result.summary.text << '\n';
    if (options.recordPath.empty()) {
        std::cout << result.run.recording << std::flush;
        return std::cout ? 0 : Fail("cannot write the recording to standard output");
    }
    std::ofstream out(options.recordPath, std::ios::binary | std::ios::trunc);
    out << result.run.recording;
    // Closing writes out the last buffered bytes, so the test after it covers a failed open, write
    // and close alike.
    out.close();
    return out ? 0 : Fail("cannot write " + options.recordPath);
}

int Serve(const SimOptions& options, const Scenario& scenario) {
    // Writing to a pipe whose reader has gone must give an error; the default action would kill
    // the process and leave the link behind.
    std::signal(SIGPIPE, SIG_IGN);
    SignalPipe signals;
    if (!signals.Install()) {
        return Fail("cannot install the signal handlers");
    }
    // Declared before the device, which keeps the raw pointer: locals die in reverse order, so the
    // file outlives its user. It stays null without a flash path.
    std::unique_ptr<FlashFile> flash;
    RegulatorParams params = scenario.params;
    if (!options.flashPath.empty()) {
        flash =
            std::make_unique<FlashFile>(options.flashPath, std::cerr, scenario.law.gainDecimals);
        // The flash's values replace the scenario's params as a whole.
        params = flash->Load();
    }
    PseudoTerminal pty;
    std::string error;
    if (!pty.Open(error)) {
        return Fail(error);
    }
    SlaveLink link;
    // Made before the path is printed, so a script waiting for that line finds the link in place.
    // The link is also destroyed before the pty it points to.
    if (!options.linkPath.empty() && !link.Create(options.linkPath, pty.SlavePath(), error)) {
        return Fail(error);
    }
    // The first line is the device's path, for the script that started us.
    std::cout << pty.SlavePath() << std::endl;

    RegulatorDevice device(params, options.faults, flash.get(), scenario.plant, scenario.law);
    SimServer server(pty, device, signals, std::chrono::milliseconds(options.latencyMs),
                     options.speed);
    switch (server.Run()) {
        case SimServer::End::Stopped:
            return 0;
        case SimServer::End::HungUp:
            std::cerr << "regulator-sim: hung up the line as asked\n";
            return 0;
        case SimServer::End::Failed:
            break;
    }
    return Fail("the event loop failed");
}

}  // namespace
}  // namespace pidterm

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const pidterm::SimOptionsResult parsed = pidterm::ParseSimOptions(args);
    if (!parsed.options) {
        std::cerr << "regulator-sim: " << parsed.error
                  << "\nTry 'regulator-sim --help' for more information.\n";
        return 2;
    }
    // Answered before the scenario is read, so a bad scenario file cannot block the help.
    if (parsed.options->help) {
        std::cout << pidterm::SimUsage();
        return 0;
    }
    std::string error;
    const auto scenario = pidterm::ScenarioOf(*parsed.options, error);
    if (!scenario) {
        std::cerr << "regulator-sim: " << error << '\n';
        return 2;
    }
    // Asked before batchPath: a session is a kind of batch run, and the plain batch would play the
    // scenario's saves instead.
    if (parsed.options->session) {
        return pidterm::BatchSession(*scenario, *parsed.options);
    }
    if (!parsed.options->batchPath.empty()) {
        return pidterm::Batch(*scenario, parsed.options->recordPath);
    }
    return pidterm::Serve(*parsed.options, *scenario);
}
