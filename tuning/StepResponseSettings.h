#pragma once

namespace pidterm {

/// What the step-response report counts as settled and as the steady state.
struct StepResponseSettings {
    /// The settling band is this share of the response's step either side of the new set point,
    /// or `bandMinimum` when that is wider (the resolution and noise of a reading).
    double bandFraction = 0.02;
    double bandMinimum = 0.5;
    /// A response has settled once the value has stayed in the band this long (seconds): the
    /// band holds over the whole steady-state window before the time is given.
    double settleHold = 30;
    /// The steady-state error is taken over the last this many seconds of the response.
    double steadyWindow = 30;
    /// Where the noise is wider than the band, settling is judged on the mean of the samples of
    /// the last this many seconds instead of on the samples themselves.
    double smoothing = 2;
};

}  // namespace pidterm
