#include "TuningAssistant.h"

#include <optional>
#include <utility>

#include "RuleSuggestions.h"
#include "SimcSearch.h"
#include "StepGrid.h"
#include "StepResponse.h"
#include "StepVerdict.h"
#include "SuggestionPredictor.h"

namespace pidterm {

namespace {

// The measured step's report, timed from when the regulator took the new set point, as the
// predictions and the live report are.
StepReport MeasuredReport(const RunSamples& run, const StepSpan& step,
                          const StepResponseSettings& band) {
    StepResponse reports(band);
    if (step.change > 0)
        reports.Add(step.change - 1, run.seconds[step.change - 1],
                    run.temperature[step.change - 1]);
    reports.Change(step.change, step.changeSeconds, step.from, step.to);
    for (std::size_t k = step.change; k < step.end; ++k)
        reports.Add(k, run.seconds[k], run.temperature[k]);
    return *reports.Current();
}

}  // namespace

// The stages in turn: the law from the whole run, the step on a uniform grid, the oven fitted
// to it, the checks that the step can be read, the suggestions with their predictions.
TuningAnalysis AnalyseStep(const RunSamples& run, const StepSpan& step,
                           const TuningOptions& options) {
    TuningAnalysis a;
    a.step = step;
    a.law = ReadLaw(run);
    if (!a.law.rangeLaw)
        a.notes.push_back(
            "The run contradicts the output being full or none outside the "
            "regulation range (" +
            a.law.contradiction + "): it is read as P + I + D clamped everywhere.");
    a.period = MedianPeriod(run);
    if (step.end <= step.change || step.end - step.change < 20 || !(a.period > 0)) {
        a.refusal = "no usable step: too few samples after the set point change";
        return a;
    }
    a.settings = run.SettingsAt(step.change);
    if (!(a.settings.fullOutput > 0)) {
        a.refusal = "no usable step: the regulator's values at the change are not in the run";
        return a;
    }
    const std::size_t first = FirstSampleOfStep(run, step.change, a.period);
    const StepGrid grid = ResampleStep(run, step, first, a.period, a.law.rangeLaw);
    a.measured.assign(grid.temperature.begin() + static_cast<std::ptrdiff_t>(grid.changeIndex),
                      grid.temperature.end());
    a.measuredReport = MeasuredReport(run, step, options.band);
    a.restingValue = run.temperature[first < step.change ? step.change - 1 : step.change];
    a.resolution =
        ReadingResolution(std::span(run.temperature).subspan(step.change, step.end - step.change));
    a.fit = FitOven(grid.output, grid.temperature, a.period, {options.maxDeadTime}, grid.bridged);
    if (!a.fit.Explains()) {
        a.refusal = "the model does not explain the data: " + a.fit.problem;
        return a;
    }
    // Too short or out of reach first: the model is what the step shows, and a step out of
    // reach never enters the regulation range, where the integral's law is read.
    a.refusal = TooShortVerdict(a);
    if (a.refusal.empty()) a.refusal = OutOfReachVerdict(a);
    if (a.refusal.empty()) a.refusal = LawProblem(a.law);
    if (a.refusal.empty()) SuggestGains(a, options);
    return a;
}

void ResuggestSimc(TuningAnalysis& a, const TuningOptions& options) {
    if (!a.refusal.empty() || a.measured.empty()) return;
    std::erase_if(a.notes, [](const std::string& note) { return note.starts_with("SIMC: "); });
    std::erase_if(a.suggestions, [](const Suggestion& s) { return s.rule == "SIMC"; });
    SuggestionPredictor predictor(a, options);
    if (std::optional<Suggestion> simc = SimcSuggestion(a, options, predictor))
        a.suggestions.insert(a.suggestions.begin(), std::move(*simc));
}

}  // namespace pidterm
