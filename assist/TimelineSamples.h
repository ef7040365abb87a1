#pragma once

#include <cstddef>
#include <optional>

#include "RunSamples.h"
#include "RunTimeline.h"
#include "SeriesStore.h"

namespace pidterm {

/// The points of a run as its graphs hold them: X the sample number, Y the value.
struct RunColumns {
    const SeriesStore& temperature;
    const SeriesStore& proportional;
    const SeriesStore& integral;
    const SeriesStore& differential;
};

/// The samples of a run as the graphs show it (the live run since its last CLEAR, or a reopened
/// one): the times, set points and regulator values from `timeline`, the readings from `columns`.
/// Samples that not every column holds yet are left out; samples before the first parameter read
/// have no values (fullOutput 0).
RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns);

/// A part of a run's samples, [first, end).
struct SampleWindow {
    std::size_t first = 0;
    std::size_t end = 0;
};

/// The samples the analysis of one change needs, of those every column holds: from 600 s before
/// the change the timeline's step reports pick for `nearSample` (as StepNear picks: the last
/// change at or before it, the first when it lies before every change, the latest without one)
/// to 12 hours after it. The whole run when it has no change. So that what the click copies
/// does not grow with a run of days.
SampleWindow StepWindow(const RunTimeline& timeline, const RunColumns& columns,
                        std::optional<double> nearSample);

/// SamplesOf for the samples of `window` alone (the settings in force at its first included).
RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns, SampleWindow window);

}  // namespace pidterm
