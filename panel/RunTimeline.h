#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "MarkerLabelText.h"
#include "RunClock.h"
#include "RunEvent.h"
#include "SampleTimes.h"
#include "SetPointHistory.h"
#include "StepResponse.h"

namespace pidterm {

/// Something that happened between two samples, drawn on the graphs as a thin line; or where a
/// run compared with starts.
struct TimelineMarker {
    enum class Kind { Pause, Save, Reference, Alarm, Session };

    Kind kind = Kind::Pause;
    /// The first sample taken after it: it lies between samples `position - 1` and `position`.
    std::size_t position = 0;
    std::string label;  // UTF-8

    bool operator==(const TimelineMarker&) const = default;
};

/// The values the regulator reported at connecting, at a save or at reconnecting: in force from
/// sample `position` on.
struct ReportedValues {
    std::size_t position = 0;
    /// When the regulator took a save's set point (SET_T's OK!, before the rest of the save),
    /// on the run's clock: where its step starts. Nothing for a save whose set points are not
    /// numbers (no step to time) and for the other reads.
    std::optional<double> takenAt;
    ParamsRead read;
    bool saved = false;
};

/// What the graphs need of a run besides its points, kept as samples and events arrive: the real
/// time of each sample, the set point and range in force for each, the markers of pauses and
/// saves, and the step response of each set point change. Plain C++, fed by the control panel and
/// the sampling, drawn by the windows.
///
/// Sample numbers are those of the graphs: 0 after the start and after each CLEAR, then one up
/// per sample. Everything is O(1) amortised per sample and per event.
class RunTimeline {
public:
    /// `clock` must outlive the timeline.
    explicit RunTimeline(RunClock& clock, const StepResponseSettings& settings = {});
    RunTimeline(const RunTimeline&) = delete;
    RunTimeline& operator=(const RunTimeline&) = delete;

    /// The next sample, measured `temperature`, taken now.
    void AddSample(double temperature);

    /// An event of the run, reported as it happened. CONNECTED and SAVE bring the values the
    /// regulator reported: the set point and range in force from the next sample on, a SAVE's
    /// marker naming what its re-read changed, and a step response when the set point moved,
    /// timed from when the regulator took the set point (`sinceSetPointTaken` before now).
    /// START after STOP marks the pause, and START after LINK_LOST the gap the link left ("link
    /// lost 12 s"); RECONNECTED brings the values read as CONNECTED does; CLEAR forgets everything
    /// but the values in force; an ALARM raised is marked ("alarm: above 251.3"). Other events
    /// change nothing.
    void AddEvent(const RunEvent& event);

    std::size_t Size() const { return m_times.Size(); }
    const SampleTimes& Times() const { return m_times; }
    const SetPointHistory& SetPoints() const { return m_setPoints; }
    const StepResponse& Steps() const { return m_steps; }
    /// The clock the samples and events are timed by.
    RunClock& Clock() const { return m_clock; }

    /// Every marker in the order of their positions (those at one position in the order they
    /// happened).
    const std::vector<TimelineMarker>& Markers() const { return m_markers; }
    /// The markers whose position lies in [begin, end), for drawing the visible range. O(log M).
    std::span<const TimelineMarker> MarkersBetween(std::size_t begin, std::size_t end) const;

    /// Every parameter read in the order they came (after a CLEAR, the one in force at sample
    /// 0), for what the regulator was set to at each sample.
    const std::vector<ReportedValues>& Reads() const { return m_reads; }

    /// The band the step response reports settle in, kept as a setting.
    const StepResponseSettings& Settings() const { return m_steps.Settings(); }
    /// Takes effect from the next set point change on.
    void SetStepResponseSettings(const StepResponseSettings& settings) {
        m_steps.SetSettings(settings);
    }

private:
    void Reported(const ParamsRead& read, bool saved, double sinceSetPointTaken);
    void Started();
    void Cleared();
    void Mark(TimelineMarker::Kind kind, std::string label);

    RunClock& m_clock;
    SampleTimes m_times;
    SetPointHistory m_setPoints;
    StepResponse m_steps;
    std::vector<TimelineMarker> m_markers;
    std::vector<ReportedValues> m_reads;
    // The texts of the last parameter read, by field; what a SAVE's marker compares with.
    std::optional<ParamTexts> m_texts;
    std::optional<SetPointReference> m_reference;
    // When sampling stopped, while it is stopped after having run.
    std::optional<double> m_stoppedAt;
    // The stop was a lost link, which the START after RECONNECTED ends.
    bool m_stoppedByLostLink = false;
};

}  // namespace pidterm
