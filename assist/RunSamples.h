#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pidterm {

/// The regulator's settings in force for a sample, as numbers (the gains' texts beside, for the
/// form a suggestion takes).
struct RegulatorSettings {
    double propGain = 0;
    double intlGain = 0;
    double deriGain = 0;
    double propLimit = 0;
    double intlLimit = 0;
    double deriLimit = 0;
    double range = 0;
    double fullOutput = 0;  ///< PWM_RES: the output when fully on
    std::string propGainText;
    std::string intlGainText;
    std::string deriGainText;
};

/// The samples of a run, column by column, with what the regulator was set to at each.
struct RunSamples {
    std::vector<double> seconds;
    std::vector<double> temperature;
    std::vector<double> proportional;
    std::vector<double> integral;
    std::vector<double> differential;
    std::vector<double> setPoint;
    /// Index into `settings` per sample.
    std::vector<std::size_t> settingsIndex;
    std::vector<RegulatorSettings> settings;
    /// When the regulator acknowledged each save's set point (its SAVE row's time), in the
    /// samples' seconds, ascending.
    std::vector<double> saves;

    std::size_t Size() const { return temperature.size(); }
    const RegulatorSettings& SettingsAt(std::size_t k) const { return settings[settingsIndex[k]]; }
    double Error(std::size_t k) const { return setPoint[k] - temperature[k]; }
};

/// One set point change and the samples that answered it without a break.
struct StepSpan {
    std::size_t change = 0;  ///< the first sample under the new set point
    std::size_t end = 0;     ///< one past the last sample of the unbroken span from `change`
    double from = 0;
    double to = 0;
    /// When the regulator took the new set point: the SAVE row's time, stamped when it
    /// acknowledged the save's first command (SET_T), during the pause before `change` (sampling
    /// stops for a save); the pause's end when no save is known in it.
    double changeSeconds = 0;
};

}  // namespace pidterm

namespace pidterm {

/// The median time between samples that follow each other (0 with fewer than two).
double MedianPeriod(const RunSamples& run);

/// Whether samples `k - 1` and `k` follow each other without a break in sampling.
bool Unbroken(const RunSamples& run, std::size_t k, double period);

/// Each set point change of `run` with the unbroken span of samples that answered it.
std::vector<StepSpan> StepsOf(const RunSamples& run);

}  // namespace pidterm
