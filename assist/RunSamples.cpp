/*
 * Finds the set point changes in a run and the stretch of samples that answers each. The run's own
 * median period is the yardstick by which StepsOf, through Unbroken, tells a late sample from a
 * pause.
 */
#include "RunSamples.h"

#include <algorithm>

namespace pidterm {

double MedianPeriod(const RunSamples& run) {
    std::vector<double> periods;
    // Gaps that do not advance are left out, and long pauses hardly move a median: gaps 0.2, 0.2,
    // 0.2 and 5 give 0.2.
    for (std::size_t k = 1; k < run.Size(); ++k)
        if (run.seconds[k] > run.seconds[k - 1])
            periods.push_back(run.seconds[k] - run.seconds[k - 1]);
    if (periods.empty()) return 0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return periods[periods.size() / 2];
}

// Needs k of at least 1. With a period of 0 nothing counts as unbroken.
bool Unbroken(const RunSamples& run, std::size_t k, double period) {
    const double dt = run.seconds[k] - run.seconds[k - 1];
    // A late answer or two still follow; a STOP and START leave a longer pause.
    return dt > 0 && dt <= 3 * period;
}

std::vector<StepSpan> StepsOf(const RunSamples& run) {
    std::vector<StepSpan> steps;
    const double period = MedianPeriod(run);
    for (std::size_t k = 1; k < run.Size(); ++k) {
        if (run.setPoint[k] == run.setPoint[k - 1]) continue;
        StepSpan step{k, k + 1, run.setPoint[k - 1], run.setPoint[k], run.seconds[k]};
        // The entry before the bound is the last save not later than this sample. With samples at
        // 10 and 14 s and saves at 3 and 11 s, the change is dated 11.
        const auto save = std::upper_bound(run.saves.begin(), run.saves.end(), run.seconds[k]);
        if (save != run.saves.begin() && *(save - 1) > run.seconds[k - 1])
            step.changeSeconds = std::max(run.seconds[k - 1], *(save - 1));
        while (step.end < run.Size() && run.setPoint[step.end] == step.to &&
               Unbroken(run, step.end, period))
            ++step.end;
        steps.push_back(step);
    }
    return steps;
}

}  // namespace pidterm
