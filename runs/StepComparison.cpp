/*
 * Turns steps listed from recordings into curves on a shared time axis, and picks the rows with
 * the lowest figure in each marked column. Align reads the recorded samples, while Best works only
 * from the figures stored in each RunStep. Best relies on Figure to make lower mean better in
 * every column.
 */
#include "StepComparison.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "SamplingPeriod.h"

namespace pidterm {

namespace {

// The seconds of sample `k`, as the recording has them or by the sampling period where they were
// let go.
double SecondsAt(const Recording& recording, std::size_t k) {
    if (recording.Seconds().Size() == recording.Size()) return recording.Seconds().YAt(k);
    return static_cast<double>(k) * std::chrono::duration<double>(kSamplingPeriod).count();
}

// An empty result keeps the step out of that column's contest. A missing overshoot competes as 0,
// and an error of -0.3 beats one of 0.5 because its sign is dropped.
std::optional<double> Figure(const RunStep& step, RunsTable::Column column) {
    switch (column) {
        case RunsTable::Rise:
            return step.riseTime;
        case RunsTable::Overshoot:
            return step.overshoot ? step.overshoot : 0.0;
        case RunsTable::OvershootPercent:
            return step.overshootPercent ? step.overshootPercent : 0.0;
        case RunsTable::Settling:
            return step.settlingTime;
        case RunsTable::SteadyStateError:
            if (!step.steadyStateError) return std::nullopt;
            return std::fabs(*step.steadyStateError);
        case RunsTable::Iae:
            return step.iae;
        default:
            return std::nullopt;
    }
}

}  // namespace

StepComparison::Curve StepComparison::Align(const Recording& recording, const RunStep& step,
                                            Scale scale) {
    Curve curve;
    const std::size_t size = recording.Size();
    // An index equal to the size passes and yields only the seconds before the change.
    if (step.changeSample > size) return curve;
    // The samples of the response, and those of the last seconds before it.
    std::size_t first = step.changeSample;
    while (first > 0 && step.changeSeconds - SecondsAt(recording, first - 1) <= kBefore)
        --first;
    const std::size_t end = std::min(size, step.changeSample + step.samples);
    // For a step from 20 to 60, a value of 50 gives (50 - 20) / 40 = 0.75. From 60 to 20 both
    // differences are negative, so the fraction still runs from 0 towards 1.
    const double start = step.setPointTo - step.step;
    for (std::size_t k = first; k < end; ++k) {
        const double value = recording.Temperature().YAt(k);
        curve.seconds.push_back(SecondsAt(recording, k) - step.changeSeconds);
        if (scale == Scale::Degrees)
            curve.values.push_back(value);
        else
            curve.values.push_back(step.step == 0 ? 0 : (value - start) / step.step);
    }
    return curve;
}

const std::vector<RunsTable::Column>& StepComparison::MarkedColumns() {
    static const std::vector<RunsTable::Column> columns = {
        RunsTable::Rise,     RunsTable::Overshoot,        RunsTable::OvershootPercent,
        RunsTable::Settling, RunsTable::SteadyStateError, RunsTable::Iae};
    return columns;
}

std::vector<std::vector<std::size_t>> StepComparison::Best(const std::vector<RunStep>& steps) {
    std::vector<std::vector<std::size_t>> best;
    for (RunsTable::Column column : MarkedColumns()) {
        std::optional<double> least;
        for (const RunStep& step : steps) {
            if (step.tooSmall) continue;
            const std::optional<double> figure = Figure(step, column);
            if (figure && (!least || *figure < *least)) least = figure;
        }
        std::vector<std::size_t> rows;
        // Ties need a second pass, once the least is known. Without a least the list stays empty
        // but is still pushed, so entry c belongs to MarkedColumns()[c].
        for (std::size_t i = 0; least && i < steps.size(); ++i) {
            const std::optional<double> figure = Figure(steps[i], column);
            // Equal as the table shows them, not to the last bit.
            if (!steps[i].tooSmall && figure && std::fabs(*figure - *least) < 1e-9)
                rows.push_back(i);
        }
        best.push_back(std::move(rows));
    }
    return best;
}

}  // namespace pidterm
