#pragma once

#include <array>
#include <functional>
#include <string>

#include "AlarmDisplay.h"
#include "AlarmMonitor.h"
#include "AlarmSettings.h"
#include "ControlPanel.h"
#include "OperatorSave.h"
#include "RecordingClock.h"
#include "RunRecorder.h"
#include "RunTimeline.h"
#include "RunWatcher.h"
#include "SamplingController.h"

namespace pidterm {

/// The alarms of the live run: the panel tells it of each sample and event (RunWatcher), it
/// judges them with an AlarmMonitor on the timeline's clock, with the set point and step report
/// the timeline holds for the sample, reports each change as an ALARM event (the recording's row
/// and the graphs' marker) and has the display show and announce it.
///
/// The one action on the regulator, off unless chosen: on an Above alarm raised, the display is
/// asked to call TakeSafeSetPoint, which does what the operator would do, once per alarm.
class AlarmWatch final : public RunWatcher {
public:
    using PutField = pidterm::PutField;

    /// Every reference must outlive the watch; `recorder` may be null (no recording).
    struct Services {
        ControlPanel& panel;
        const RunTimeline& timeline;
        const RunRecorder* recorder;
        RecordingClock& clock;  ///< the time of day the banner gives
        AlarmDisplay& display;
    };

    explicit AlarmWatch(const Services& services, const AlarmSettings& settings = {});

    void SetSettings(const AlarmSettings& settings);
    const AlarmSettings& Settings() const { return m_monitor.Settings(); }
    const AlarmMonitor& Monitor() const { return m_monitor; }

    /// Call about once a second: a silent link and a stopped recording are seen between samples.
    void Check();

    /// "Acknowledge" on a banner: every alarm shown.
    void Acknowledge();

    /// STOP, the last values read back in the fields with SET_T the safe set point, SAVE, and
    /// START again if sampling ran: the panel's own path, so the save is recorded and marked as
    /// the operator's are. Only when due (an Above alarm raised since the last one taken, with
    /// the action chosen and a set point the regulator accepts) and the link is up; once.
    void TakeSafeSetPoint(SamplingController& sampling, const PutField& putField);
    bool SafeSetPointDue() const { return m_safeDue; }

    // RunWatcher
    void SampleRecorded(const RecordedSample& sample) override;
    void EventReported(const RunEvent& event) override;

private:
    void Publish(const std::vector<AlarmChange>& changes);
    void JudgeRecording(double now);
    double Now() const { return m_services.timeline.Clock().Seconds(); }
    std::string TimeOfDay();

    Services m_services;
    AlarmMonitor m_monitor;
    // The time of day each alarm was raised and cleared, as the banner says them.
    std::array<std::string, kAlarmKindCount> m_raisedAt;
    std::array<std::string, kAlarmKindCount> m_clearedAt;
    // The value each was raised with: the banner keeps it, as the graphs' marker does.
    std::array<double, kAlarmKindCount> m_raisedValue{};
    bool m_safeDue = false;
};

/// The value of an alarm change as its ALARM row and the banner give it: at most two decimals,
/// no trailing zeros ("251.31", "62.5", "-12").
std::string AlarmValueText(double value);

}  // namespace pidterm
