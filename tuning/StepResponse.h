#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "StepReport.h"
#include "StepResponseSettings.h"
#include "StepTracker.h"

namespace pidterm {

/// The step-response reports of a run: one per set point change, the newest updated with each
/// sample, in O(1) amortised per sample; nothing here ever goes over the samples again.
///
/// A change that comes before the previous one's response has settled ends that report where it
/// stands: its figures are those reached by then (a level not reached stays "not reached", an
/// unsettled response stays "not settled"), `end` becomes NextChange and `elapsed` the time to the
/// new change. The new change's response starts from the last value measured, wherever the old
/// response had got to.
class StepResponse {
public:
    explicit StepResponse(const StepResponseSettings& settings = {});

    /// The set point went from `from` to `to` at `seconds`; samples from `sample` on are taken
    /// under the new one. A change to the set point in force is no change and is ignored. One
    /// that comes before any sample was taken under the newest change replaces that change (from
    /// its `from`), or takes it away where it goes back to its `from`: then the report that
    /// change ended runs on, so that any number of changes in one pause leaves one running report.
    void Change(std::size_t sample, double seconds, double from, double to);

    /// Sample `sample`, measured `value` at `seconds`; samples come in order of index and time.
    /// One before the newest change's sample only moves that change's start value.
    void Add(std::size_t sample, double seconds, double value);

    /// Every report, oldest first; the last one is the running one.
    std::span<const StepReport> Reports() const { return m_reports; }
    /// The newest change's report; nothing before the first change.
    const StepReport* Current() const { return m_reports.empty() ? nullptr : &m_reports.back(); }

    /// The value measured last before the samples to come, for a run taken up where it was left:
    /// a change's response starts from it as it would have after that sample.
    void TakeLastValue(double value) { m_lastValue = value; }
    /// Forgets every report and the last value (the graphs were cleared).
    void Clear();

    const StepResponseSettings& Settings() const { return m_settings; }
    /// Settings for the changes from now on; the reports made keep theirs (each says its band).
    void SetSettings(const StepResponseSettings& settings) { m_settings = settings; }

private:
    StepResponseSettings m_settings;
    std::optional<StepTracker> m_tracker;
    // The response the newest change ended, as it ran, while no sample came under that change:
    // a change back to its set point lets it go on.
    std::optional<StepTracker> m_ended;
    std::vector<StepReport> m_reports;
    std::optional<double> m_lastValue;
};

}  // namespace pidterm
