/*
 * Builds the same sample columns as for a recording, but from a run's timeline and graph series.
 * The timeline's parameter reads are merged in by position, so each sample points to the settings
 * read last.
 */
#include "TimelineSamples.h"

#include <algorithm>

#include "RecordingSamples.h"

namespace pidterm {

RunSamples SamplesOf(const RunTimeline& timeline, const RunColumns& columns) {
    // The shortest column sets the count, so every index below is valid in all of them.
    const std::size_t n =
        std::min({timeline.Size(), columns.temperature.Size(), columns.proportional.Size(),
                  columns.integral.Size(), columns.differential.Size()});
    RunSamples run;
    run.settings.emplace_back();  // nothing read yet
    const std::vector<ReportedValues>& reads = timeline.Reads();
    std::size_t read = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Reads must be in ascending position; one at position k already applies to sample k.
        for (; read < reads.size() && reads[read].position <= k; ++read) {
            run.settings.push_back(SettingsOf(reads[read].read));
            // Only reads with a time count as saves. StepsOf searches these times by bisection, so
            // they must ascend.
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
