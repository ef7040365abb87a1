#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ControlPanel.h"
#include "OperatorSave.h"
#include "RunTimeline.h"
#include "RunWatcher.h"
#include "SamplingController.h"
#include "SelfTuneFeed.h"

namespace pidterm {

/// The tuning session on the live control panel: its saves are the operator's (STOP, the fields,
/// SAVE, START through SaveAsOperator), its phases SESSION rows reported through the panel, and
/// it watches the run (a RunWatcher of the panel) for the samples and a lost link, which it keeps
/// until Deliver hands them on outside the panel's tick; samples only while SetPending has given
/// it a window to announce them to.
class PanelSelfTune final : public SelfTuneFeed, public RunWatcher {
public:
    /// Every reference must outlive this; `timeline` is the one the panel feeds.
    struct Services {
        ControlPanel& panel;
        SamplingController& sampling;
        const RunTimeline& timeline;
        PutField putField;
    };

    /// How many of the newest readings the noise band is judged on: 10 s of samples.
    static constexpr std::size_t kNoiseSamples = 50;

    explicit PanelSelfTune(const Services& services);

    // SelfTuneFeed
    std::optional<ParamsRead> InForce() const override;
    double Now() const override { return m_services.timeline.Clock().Seconds(); }
    double NoiseBand() const override;
    void StartSampling() override;
    void SetPending(std::function<void()> pending) override { m_pending = std::move(pending); }
    void Deliver(SelfTuneSession& session) override;
    void Discard() override;

    // SelfTunePanel
    SaveOutcome Save(const FieldTexts& texts) override;
    void Mark(SelfTunePhase phase, const std::string& detail) override;

    // RunWatcher
    void SampleRecorded(const RecordedSample& sample) override;
    void EventReported(const RunEvent& event) override;

private:
    Services m_services;
    std::function<void()> m_pending;
    std::vector<SessionSample> m_samples;  // taken since the last Deliver
    std::deque<double> m_newest;           // the newest readings, for the noise band
    std::optional<double> m_lostAt;        // a lost link not yet delivered
};

}  // namespace pidterm
