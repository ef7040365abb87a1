/*
 * Copies the timeline's records and takes snapshots of the four columns, so that a run can be read
 * while sampling goes on.
 */
#include "RunSnapshot.h"

#include <algorithm>

namespace pidterm {

std::size_t RunSnapshot::Size() const {
    // The shortest decides: with 500 times but 498 integral points, only samples 0 to 497 are
    // complete.
    return std::min({times.Size(), temperature.Size(), proportional.Size(), integral.Size(),
                     differential.Size()});
}

RunSnapshot SnapshotOf(const RunTimeline& timeline, const RunColumns& columns) {
    // Filled by position, so the order must match the struct's members; the empty braces are
    // `changes`.
    RunSnapshot snapshot{timeline.Times(),
                         timeline.SetPoints(),
                         timeline.Reads(),
                         {},
                         columns.temperature.Snapshot(),
                         columns.proportional.Snapshot(),
                         columns.integral.Snapshot(),
                         columns.differential.Snapshot()};
    const std::span<const StepReport> reports = timeline.Steps().Reports();
    snapshot.changes.reserve(reports.size());
    for (const StepReport& report : reports)
        snapshot.changes.push_back(report.changeSample);
    return snapshot;
}

}  // namespace pidterm
