#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PidController.h"
#include "RegulatorParams.h"
#include "ThermalPlant.h"

namespace pidterm {

/// Values the operator changes and saves at a given time of a batch run.
struct ScheduledSave {
    struct Change {
        std::string keyword;  ///< SET_T, RR, PG, IG, DG, PL, IL, DL or PWM_RES
        std::int32_t value = 0;

        bool operator==(const Change&) const = default;
    };
    double at = 0.0;  ///< seconds since the run began
    std::vector<Change> changes;

    bool operator==(const ScheduledSave&) const = default;
};

/// Everything a simulated run is made of: the oven, the regulator's law and values, and for a
/// batch run what the operator does and for how long. A scenario file gives it as
/// `key = value` lines (ParseScenario; the keys are listed by ScenarioKeys and in
/// docs/ARCHITECTURE.md); what a file leaves out keeps the defaults below, which are the live
/// simulator's own oven.
struct Scenario {
    std::string name;                  ///< what the file calls it, for messages
    ThermalPlantConfig plant;          ///< the oven, its sensor, its disturbances and the seed
    RegulatorLaw law;                  ///< how the regulator computes its output
    RegulatorParams params;            ///< the regulator's values at switch-on
    double duration = 600.0;           ///< batch: seconds from START to STOP
    std::vector<ScheduledSave> saves;  ///< batch: in ascending time
    double jitterMs = 0.0;  ///< batch: each sampling tick comes up to this late, uniformly

    bool operator==(const Scenario&) const = default;
};

/// A scenario read from text, or why it could not be.
struct ScenarioParse {
    std::optional<Scenario> scenario;
    std::string error;  ///< names the line
};

/// Reads a scenario file's text over `base`: one `key = value` per line, `#` starts a comment,
/// blank lines are ignored; a repeatable key (ambient_step, door, save) adds one more entry.
ScenarioParse ParseScenario(std::string_view text, Scenario base = {});

/// ParseScenario on the file at `path`; a file that cannot be read is an error naming it.
ScenarioParse LoadScenario(const std::string& path, Scenario base = {});

/// Sets one key (as a file line has it, or a command line option with '-' for '_') to `value`;
/// empty on success, else why not. Keeps the disturbances and saves in time order.
std::string ApplyScenarioSetting(Scenario& scenario, std::string_view key, std::string_view value);

/// Whether `key` names a scenario setting.
bool IsScenarioKey(std::string_view key);

/// What is wrong with the scenario as a whole (a change span that is not a span); empty when
/// nothing is.
std::string CheckScenario(const Scenario& scenario);

}  // namespace pidterm
