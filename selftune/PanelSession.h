#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ControlPanel.h"
#include "RunTimeline.h"
#include "RunWatcher.h"
#include "SamplingController.h"
#include "SelfTuneSession.h"

namespace pidterm {

/// The tuning session on the live control panel. As a RunWatcher it is told of each sample and
/// event and keeps them; Pump() hands them to the session, which may save from there. The window
/// calls Pump() from its event loop after the panel's tick (a queued call), never from inside the
/// panel's sample, so that a save is made as the operator's are, between samples (AlarmWatch's
/// safe set point is taken the same way).
///
/// Its saves are the operator's: STOP when sampling runs, the nine texts into the fields, SAVE,
/// START again. A SESSION row for each phase goes through the panel to the recording and the
/// timeline's markers.
class PanelSession final : public SelfTunePanel, public RunWatcher {
public:
    /// Writes a text into a parameter field, as the operator's typing would.
    using PutField = std::function<void(ParamField, const std::string&)>;

    /// Every reference must outlive this.
    struct Services {
        ControlPanel& panel;
        SamplingController& sampling;
        const RunTimeline& timeline;
        PutField putField;
    };

    explicit PanelSession(const Services& services);

    /// The session Pump() feeds; null for none. It must outlive its attachment.
    void Attach(SelfTuneSession* session) { m_session = session; }

    /// The regulator's values as last read (connect, save or reconnect): the session's Begin.
    ParamsRead InForce() const;
    /// The run's clock now: the session's Begin and Tick.
    double Now() const { return m_services.timeline.Clock().Seconds(); }
    /// Whether sampling runs (START reported and no STOP since).
    bool Sampling() const { return m_sampling; }

    /// Hands the samples and the lost link kept since the last call to the session, in order.
    void Pump();
    bool Pending() const { return !m_pending.empty() || m_lost; }

    // SelfTunePanel
    SaveOutcome Save(const FieldTexts& texts) override;
    void Mark(SelfTunePhase phase, const std::string& detail) override;

    // RunWatcher
    void SampleRecorded(const RecordedSample& sample) override;
    void EventReported(const RunEvent& event) override;

private:
    Services m_services;
    SelfTuneSession* m_session = nullptr;
    std::vector<SessionSample> m_pending;
    bool m_lost = false;
    double m_lostAt = 0;
    bool m_sampling = false;
};

}  // namespace pidterm
