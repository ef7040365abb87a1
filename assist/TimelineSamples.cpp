/*
 * Copies a stretch of a recorded run into parallel arrays, one entry a sample, for the analysis to
 * read. StepWindow picks the stretch around one set point change, and the windowed SamplesOf
 * copies it; the other overloads lead there with the whole run.
 */
#include "TimelineSamples.h"

#include <algorithm>

#include "RecordingSamples.h"

namespace pidterm {

namespace {

// What the analysis takes around its change: the fit 120 s before it and up to 20 times the
// oven's times after (hours for the slowest ovens); the law more of the same.
constexpr double kBeforeChange = 600;
constexpr double kAfterChange = 12 * 3600;

}  // namespace

RunSamples SamplesOf(const RunSnapshot& run) {
    return SamplesOf(run, {0, run.Size()});
}

RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns) {
    return SamplesOf(SnapshotOf(timeline, columns));
}

// Without `nearSample` the last change is taken, else the last one at or before it: with changes
// at 100, 500 and 900, sample 600 gives 500, and sample 50, before them all, gives the first.
SampleWindow StepWindow(const RunSnapshot& run, std::optional<double> nearSample) {
    const std::size_t size = run.Size();
    if (run.changes.empty() || size == 0) return {0, size};
    std::size_t chosen = run.changes.size() - 1;
    if (nearSample) {
        chosen = 0;
        for (std::size_t i = 0; i < run.changes.size(); ++i)
            if (static_cast<double>(run.changes[i]) <= *nearSample) chosen = i;
    }
    // A change may be placed past the last sample; it then counts as being at that sample.
    const std::size_t change = std::min(run.changes[chosen], size - 1);
    const double at = run.times.TimeAt(change);
    // The bounds by time are widened where needed so that the window holds at least the change's
    // own sample.
    return {std::min(change, run.times.LowerBound(at - kBeforeChange)),
            std::min(size, std::max(change + 1, run.times.LowerBound(at + kAfterChange)))};
}

RunSamples SamplesOf(const RunSnapshot& run, SampleWindow window) {
    const std::size_t end = std::min(window.end, run.Size());
    RunSamples samples;
    samples.settings.emplace_back();  // nothing read yet
    std::size_t read = 0;
    for (std::size_t k = window.first; k < end; ++k) {
        // Reads must ascend by position. Those before the window are all taken at its first
        // sample, so it opens with the settings then in force: reads at 0 and 40 with a window
        // from 50 give that sample index 2, entry 0 being the unread one.
        for (; read < run.reads.size() && run.reads[read].position <= k; ++read) {
            samples.settings.push_back(SettingsOf(run.reads[read].read));
            if (run.reads[read].takenAt) samples.saves.push_back(*run.reads[read].takenAt);
        }
        samples.settingsIndex.push_back(samples.settings.size() - 1);
        samples.seconds.push_back(run.times.TimeAt(k));
        samples.temperature.push_back(run.temperature.YAt(k));
        samples.proportional.push_back(run.proportional.YAt(k));
        samples.integral.push_back(run.integral.YAt(k));
        samples.differential.push_back(run.differential.YAt(k));
        const std::optional<SetPointReference> reference = run.setPoints.At(k);
        samples.setPoint.push_back(reference ? reference->setPoint : 0);
    }
    return samples;
}

}  // namespace pidterm
