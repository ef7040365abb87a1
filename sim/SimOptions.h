#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultConfig.h"

namespace pidterm {

/// What regulator-sim was asked to do on its command line.
struct SimOptions {
    std::string linkPath;   ///< symbolic link to the pty's slave; empty for none
    std::string flashPath;  ///< file that keeps the values; empty to keep them in memory
    int latencyMs = 0;      ///< delay of every answer, real milliseconds
    double speed = 1.0;     ///< simulated seconds per real second
    bool help = false;
    FaultConfig faults;
    /// The oven, law and values: a scenario file (--plant, or --batch's), then each scenario
    /// setting given as an option (--dead-time 12), in the order given.
    std::string plantPath;
    std::vector<std::pair<std::string, std::string>> plantSettings;
    std::string batchPath;   ///< run this scenario without a port and exit; empty to serve
    std::string recordPath;  ///< batch: the recording's file; empty for standard output
    bool session = false;    ///< batch: run the tuning session instead of the scenario's saves
    std::string goal = "5";  ///< the session's goal: none, 5 or fast
};

/// The result of reading a command line: the options, or the reason they are wrong.
struct SimOptionsResult {
    std::optional<SimOptions> options;
    std::string error;
};

/// Reads the arguments after the program name.
SimOptionsResult ParseSimOptions(const std::vector<std::string>& args);

/// The --help text, every flag explained.
std::string SimUsage();

}  // namespace pidterm
