#pragma once

#include <functional>
#include <string>

#include "BatchRun.h"
#include "Scenario.h"
#include "SelfTuneSession.h"

namespace pidterm {

/// What a batch session gives back: the run as RunScenario gives one, and the session's summary.
struct SessionBatchResult {
    BatchResult run;
    SelfTuneSummary summary;
    /// The SESSION rows' phases, in order, as the session marked them.
    std::vector<SelfTunePhase> phases;
};

/// What a test does to a batch session besides the samples: the operator's inputs and the
/// link's faults.
struct SessionScript {
    /// Called after each sample was handed to the session, with its seconds: the operator's
    /// Accept, Decline or Stop, or a lost link (SelfTuneSession::LinkLost).
    std::function<void(SelfTuneSession&, double)> afterSample;
    /// The save (1 for the first) that comes back as a lost link, or as refused; 0 for none.
    int loseLinkAtSave = 0;
    int refuseAtSave = 0;
    /// How the step is analysed; null, at once.
    StepAnalyser* analyser = nullptr;
};

/// The operator's choices for a scenario: working at its set point, the defaults for the rest
/// (DefaultSelfTuneSettings with the scenario's noise), the goal row taken without asking.
SelfTuneSettings ScenarioSessionSettings(const Scenario& scenario, SelfTuneGoal goal);

/// Runs the tuning session on `scenario`'s regulator as RunScenario runs a batch: the same
/// terminal timing and recorder, the samples every 0.2 s handed to the session, and each save it
/// asks for made as the terminal makes one (STOP, the nine values, the read-back, SAVE, START).
/// The scenario's own scheduled saves are not made; the run ends 30 s after the session does,
/// or at the scenario's duration if that is longer than the session's longest time.
/// Deterministic, as RunScenario is.
SessionBatchResult RunSession(const Scenario& scenario, const SelfTuneSettings& settings,
                              const BatchOptions& options = {}, const SessionScript& script = {});

}  // namespace pidterm
