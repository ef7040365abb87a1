#include "TimelineSamples.h"

#include <algorithm>

#include "RecordingSamples.h"

namespace pidterm {

namespace {

// What the analysis takes around its change: the fit 120 s before it and up to 20 times the
// oven's times after (hours for the slowest ovens); the law more of the same.
constexpr double kBeforeChange = 600;
constexpr double kAfterChange = 12 * 3600;

std::size_t ShownSize(const RunTimeline& timeline, const RunColumns& columns) {
    return std::min({timeline.Size(), columns.temperature.Size(), columns.proportional.Size(),
                     columns.integral.Size(), columns.differential.Size()});
}

}  // namespace

RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns) {
    return SamplesOf(timeline, columns, {0, ShownSize(timeline, columns)});
}

SampleWindow StepWindow(const RunTimeline& timeline, const RunColumns& columns,
                        std::optional<double> nearSample) {
    const std::size_t size = ShownSize(timeline, columns);
    const std::span<const StepReport> reports = timeline.Steps().Reports();
    if (reports.empty() || size == 0) return {0, size};
    std::size_t chosen = reports.size() - 1;
    if (nearSample) {
        chosen = 0;
        for (std::size_t i = 0; i < reports.size(); ++i)
            if (static_cast<double>(reports[i].changeSample) <= *nearSample) chosen = i;
    }
    const std::size_t change = std::min(reports[chosen].changeSample, size - 1);
    const SampleTimes& times = timeline.Times();
    const double at = times.TimeAt(change);
    return {std::min(change, times.LowerBound(at - kBeforeChange)),
            std::min(size, std::max(change + 1, times.LowerBound(at + kAfterChange)))};
}

RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns, SampleWindow window) {
    const std::size_t end = std::min(window.end, ShownSize(timeline, columns));
    RunSamples run;
    run.settings.emplace_back();  // nothing read yet
    const std::vector<ReportedValues>& reads = timeline.Reads();
    std::size_t read = 0;
    for (std::size_t k = window.first; k < end; ++k) {
        for (; read < reads.size() && reads[read].position <= k; ++read) {
            run.settings.push_back(SettingsOf(reads[read].read));
            if (reads[read].takenAt) run.saves.push_back(*reads[read].takenAt);
        }
        run.settingsIndex.push_back(run.settings.size() - 1);
        run.seconds.push_back(timeline.Times().TimeAt(k));
        run.temperature.push_back(columns.temperature.YAt(k));
        run.proportional.push_back(columns.proportional.YAt(k));
        run.integral.push_back(columns.integral.YAt(k));
        run.differential.push_back(columns.differential.YAt(k));
        const std::optional<SetPointReference> reference = timeline.SetPoints().At(k);
        run.setPoint.push_back(reference ? reference->setPoint : 0);
    }
    return run;
}

}  // namespace pidterm
