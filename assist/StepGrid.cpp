#include "StepGrid.h"

#include <algorithm>
#include <cmath>

#include "LawReading.h"
#include "OvenFit.h"

namespace pidterm {

namespace {

// Unbroken samples before the change that the fit may take too.
constexpr double kBeforeChange = 120;
// The set point changes while sampling is stopped (SAVE is offered only then): a short pause
// at the change is bridged, the output held from the sample before it, so that the oven's state
// and the output it had felt come from samples rather than from a guess.
constexpr double kLongestBridgedPause = 30;

// The output in the unsampled pause after the regulator took the new set point, at the
// temperature `bridged` read across the pause: fully on or off by the range rule while that
// lies outside the new regulation range (a wide step spends its start there, and a fast oven
// may leave it before sampling starts again), else the output of the first sample after.
double BridgedOutput(const RunSamples& run, std::size_t change, double bridged, bool rangeLaw) {
    const RegulatorSettings& s = run.SettingsAt(change);
    const double e = run.setPoint[change] - bridged;
    if (rangeLaw && std::abs(e) > s.range) return e > 0 ? s.fullOutput : 0;
    return OutputAt(run, change, rangeLaw);
}

}  // namespace

std::size_t FirstSampleOfStep(const RunSamples& run, std::size_t change, double period) {
    std::size_t first = change;
    if (first == 0) return first;
    const double pause = run.seconds[change] - run.seconds[change - 1];
    if (!(pause > 0) || pause > kLongestBridgedPause) return first;
    --first;
    while (first > 0 && Unbroken(run, first, period) &&
           run.seconds[change] - run.seconds[first - 1] <= kBeforeChange)
        --first;
    return first;
}

StepGrid ResampleStep(const RunSamples& run, const StepSpan& step, std::size_t first, double period,
                      bool rangeLaw) {
    const std::size_t change = step.change;
    const std::size_t end = step.end;
    StepGrid grid;
    const double t0 = run.seconds[first];
    const double span = run.seconds[end - 1] - t0;
    const auto points = static_cast<std::size_t>(span / period) + 1;
    const double noise = ReadingNoise(std::span(run.temperature).subspan(first, end - first));
    bool anyUnknown = false;
    std::vector<std::uint8_t> unknown;
    std::size_t j = first;
    for (std::size_t i = 0; i < points; ++i) {
        const double t = t0 + static_cast<double>(i) * period;
        while (j + 1 < end && run.seconds[j + 1] <= t)
            ++j;
        if (j < change) grid.changeIndex = i + 1;
        const double y0 = run.temperature[j];
        double y = y0;
        if (j + 1 < end) {
            const double w = (t - run.seconds[j]) / (run.seconds[j + 1] - run.seconds[j]);
            y = y0 + std::clamp(w, 0.0, 1.0) * (run.temperature[j + 1] - y0);
        }
        grid.temperature.push_back(y);
        const bool read = t - run.seconds[j] <= period / 2 ||
                          (j + 1 < end && run.seconds[j + 1] - t <= period / 2);
        grid.bridged.push_back(read ? 0 : 1);
        // In the pause before the change, the new set point's output from when it was sent.
        const bool sent = j + 1 == change && t >= step.changeSeconds;
        grid.output.push_back(sent ? BridgedOutput(run, change, y, rangeLaw)
                                   : OutputAt(run, j, rangeLaw));
        // The pause's output is the new set point's: at its edge, or switching by the sample
        // after, it is not known either.
        const bool edge =
            rangeLaw && j + 1 < end &&
            (sent ? NearRangeEdge(run.setPoint[change] - y, run.SettingsAt(change).range, noise)
                  : j + 1 != change && EdgeOfRange(run, j, noise));
        unknown.push_back(edge ? 1 : 0);
        anyUnknown = anyUnknown || edge;
    }
    if (anyUnknown) grid.unknownOutput = std::move(unknown);
    return grid;
}

}  // namespace pidterm
