#pragma once

#include <cstddef>
#include <vector>

#include "RunTimeline.h"
#include "SampleTimes.h"
#include "SeriesSnapshot.h"
#include "SeriesStore.h"
#include "SetPointHistory.h"

namespace pidterm {

/// The points of a run as its graphs hold them: X the sample number, Y the value.
struct RunColumns {
    const SeriesStore& temperature;
    const SeriesStore& proportional;
    const SeriesStore& integral;
    const SeriesStore& differential;
};

/// A run the graphs show, as it was at one moment, readable on any thread while the sampling
/// goes on adding to the timeline and the stores: what the analysis reads of the timeline is
/// copied (a few entries per event, the sample times a run of evenly spaced samples each), and
/// the columns' points are shared with their stores, not copied. So taking one on the thread
/// that samples costs microseconds however long the run, and the copy of its samples is made
/// wherever the snapshot is taken to.
struct RunSnapshot {
    SampleTimes times;
    SetPointHistory setPoints;
    std::vector<ReportedValues> reads;
    /// The sample of each set point change the step reports found, in their order.
    std::vector<std::size_t> changes;
    SeriesSnapshot temperature;
    SeriesSnapshot proportional;
    SeriesSnapshot integral;
    SeriesSnapshot differential;

    /// The samples every column holds (and the timeline timed).
    std::size_t Size() const;
};

/// Takes the snapshot; on the thread that feeds `timeline` and the stores of `columns`.
RunSnapshot SnapshotOf(const RunTimeline& timeline, const RunColumns& columns);

}  // namespace pidterm
