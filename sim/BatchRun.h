#pragma once

#include <string>
#include <vector>

#include "Scenario.h"

namespace pidterm {

/// One sample of a batch run: what the terminal read and recorded, and beside it what only the
/// simulator knows.
struct BatchSample {
    /// Since START, as the recording's `seconds` column (whole ms): when the answer was
    /// complete, 173 ms after the GET. The reading it reports is older still (readAt).
    double seconds = 0.0;
    double temperature = 0.0;  ///< as the terminal reads it: T_Int + T_Frac / 2^T_FracBits
    double p = 0.0;            ///< the constituents as GET reported them (whole counts)
    double i = 0.0;
    double d = 0.0;
    double setPoint = 0.0;  ///< SET_T when the GET was answered, degrees C
    /// The law's output when the GET was answered, PWM counts (0..PWM_RES; negative when the
    /// oven is cooled). GET does not report it.
    double output = 0.0;
    /// The temperature at the sensor when the reading was taken, without noise, spikes or
    /// quantisation, degrees C.
    double trueTemperature = 0.0;
    /// When the regulator took the reading it reported, seconds since START: its last loop step
    /// before the GET.
    double readAt = 0.0;
};

/// What a batch run keeps.
struct BatchOptions {
    bool keepSamples = true;    ///< fill BatchResult::samples
    bool keepRecording = true;  ///< fill BatchResult::recording
};

/// The outcome of a batch run.
struct BatchResult {
    std::vector<BatchSample> samples;
    /// The run as the terminal records it live: RecordingRow's header, the CONNECTED event,
    /// START, a row per sample, STOP / SAVE / START around each scheduled save, STOP and END.
    std::string recording;
};

/// Runs `scenario` without a port, as fast as the computer goes: the simulated regulator
/// (RegulatorDevice) with the scenario's oven and law, driven through its own protocol by a
/// stand-in for the terminal that keeps the terminal's timing, and recorded by the terminal's
/// own recorder (FileRunRecorder) on a simulated clock.
///
/// The terminal's side, in seconds since START (= since the regulator was switched on):
/// CONNECTED and START at 0; a sampling tick every 0.2 s (the first at 0.2), each up to
/// `jitterMs` late (uniform, drawn from the seed), whose GET is answered at once and recorded
/// when the answer is complete, 0.173 s later; a scheduled save stops sampling (after the
/// sample under way), sends the nine values 0.22 s apart, reads them back, records SAVE (stamped,
/// as the terminal stamps it, when SET_T's OK! was read) and starts sampling again, as an operator
/// would with the terminal's buttons; at `duration` STOP and END. The wall-clock times of the rows
/// start at 2026-01-05T09:00:00.000+00:00.
///
/// Deterministic: the same scenario (seed included) gives the same result, byte for byte.
/// Every value of a scheduled save is one the regulator takes (ParseScenario checks them).
BatchResult RunScenario(const Scenario& scenario, const BatchOptions& options = {});

/// Runs `scenario` and writes its recording to `path` (replacing the file); empty on success,
/// else why the file could not be written.
std::string RunScenarioToFile(const Scenario& scenario, const std::string& path);

}  // namespace pidterm
