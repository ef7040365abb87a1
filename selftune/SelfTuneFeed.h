#pragma once

#include <functional>
#include <optional>

#include "RunEvent.h"
#include "SelfTuneSession.h"

namespace pidterm {

/// What the tuning session's window needs of the live run besides the panel's saves and marks:
/// the values in force, the run's clock, the readings' noise, sampling, and the samples as they
/// come. The live one is PanelSelfTune; a test gives a fake.
class SelfTuneFeed : public SelfTunePanel {
public:
    /// The ten values the regulator last read back; nothing before a connect.
    virtual std::optional<ParamsRead> InForce() const = 0;
    /// The samples' clock, in seconds.
    virtual double Now() const = 0;
    /// Half the spread of the newest readings, degrees; 0 before there are any.
    virtual double NoiseBand() const = 0;
    /// START when sampling is stopped; the session needs the samples.
    virtual void StartSampling() = 0;
    /// Called when a sample or a lost link waits for Deliver. It may be called from inside the
    /// panel's tick, where no save may be made: the window answers it from its event loop.
    virtual void SetPending(std::function<void()> pending) = 0;
    /// Hands the samples taken since the last call to `session`, in order, then a lost link.
    virtual void Deliver(SelfTuneSession& session) = 0;
    /// Drops what Deliver would hand on: no session takes it.
    virtual void Discard() = 0;
};

}  // namespace pidterm
