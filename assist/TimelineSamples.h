#pragma once

#include <cstddef>
#include <optional>

#include "RunSamples.h"
#include "RunSnapshot.h"
#include "RunTimeline.h"

namespace pidterm {

/// The samples of a run as the graphs show it (the live run since its last CLEAR, or a reopened
/// one): the times, set points and regulator values from the timeline, the readings from the
/// columns. Samples that not every column holds yet are left out; samples before the first
/// parameter read have no values (fullOutput 0).
RunSamples SamplesOf(const RunSnapshot& run);
RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns);

/// A part of a run's samples, [first, end).
struct SampleWindow {
    std::size_t first = 0;
    std::size_t end = 0;
};

/// The samples the analysis of one change needs, of those every column holds: from 600 s before
/// the change the timeline's step reports pick for `nearSample` (as StepNear picks: the last
/// change at or before it, the first when it lies before every change, the latest without one)
/// to 12 hours after it. The whole run when it has no change. So that what is copied does not
/// grow with a run of days.
SampleWindow StepWindow(const RunSnapshot& run, std::optional<double> nearSample);

/// SamplesOf for the samples of `window` alone (the settings in force at its first included).
RunSamples SamplesOf(const RunSnapshot& run, SampleWindow window);

}  // namespace pidterm
