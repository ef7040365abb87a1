#pragma once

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

}  // namespace pidterm
