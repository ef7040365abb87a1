#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "RunEvent.h"

namespace pidterm {

/// One set point change of a recorded run, a row of the runs' table: where it is, what gave it
/// and how the oven answered. The figures are those of the step report the reopened run draws
/// (StepReport), so they read the same in both places.
struct RunStep {
    /// The recording's file name (no folder) and the change's number in it, from 1.
    std::string file;
    std::size_t number = 0;
    /// When the regulator took the new set point, on the wall clock of the recording.
    RunTime when;
    /// The port the run was connected on; empty when the recording does not say.
    std::string port;
    double setPointFrom = 0;
    double setPointTo = 0;
    /// Prop_Gain, Intl_Gain and Deri_Gain in force after the change, as the regulator read them
    /// back.
    std::string propGain;
    std::string intlGain;
    std::string deriGain;

    /// The first sample taken under the new set point (its X in the reopened run), and the seconds
    /// of the change on the run's own clock (seconds since the recording began).
    std::size_t changeSample = 0;
    double changeSeconds = 0;
    /// Samples of the response, up to the next change or the end of the run.
    std::size_t samples = 0;
    /// The response's step: the new set point less the value measured at the change.
    double step = 0;

    std::optional<double> riseTime;
    std::optional<double> overshoot;
    std::optional<double> overshootPercent;
    std::optional<double> peakTime;
    std::optional<double> settlingTime;
    /// The mean of set point - value over the report's last seconds.
    std::optional<double> steadyStateError;
    /// The integral of |set point - value| over the response's sampled time (degree-seconds);
    /// pauses in sampling are left out.
    std::optional<double> iae;
    /// The step is within the band or the noise: the figures mean nothing.
    bool tooSmall = false;

    bool operator==(const RunStep&) const = default;
};

}  // namespace pidterm
