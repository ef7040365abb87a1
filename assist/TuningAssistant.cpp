#include "TuningAssistant.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "FigureText.h"
#include "GainText.h"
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

// The fit takes the change and what follows it up to a bound of its own: so many times the
// oven's identified times after the change (the answer has settled long before), at least the
// first window. A day-long step would cost seconds and hundreds of megabytes to fit whole, and
// what the loop does at rest for hours (a derivative acting on the readings' noise between
// samples, the output not quite held) would outweigh the change it answered.
constexpr double kFirstWindow = 1200;
constexpr double kTimesFitted = 20;
constexpr int kWindowTrials = 4;

// One past the last sample within `window` seconds of the change.
std::size_t WindowEnd(const RunSamples& run, const StepSpan& step, double window) {
    const auto begin = run.seconds.begin() + static_cast<std::ptrdiff_t>(step.change);
    const auto end = run.seconds.begin() + static_cast<std::ptrdiff_t>(step.end);
    const auto last = std::upper_bound(begin, end, step.changeSeconds + window);
    return std::max(step.change + 20, static_cast<std::size_t>(last - run.seconds.begin()));
}

struct WindowFit {
    StepGrid grid;
    OvenFit fit;
    std::size_t end = 0;
};

// The oven fitted on windows that grow until one holds kTimesFitted of the times it identifies
// (T, T2 and L), or the step's samples end.
WindowFit FitBounded(const RunSamples& run, const StepSpan& step, std::size_t first, double period,
                     const LawReading& law, const TuningOptions& options) {
    WindowFit w;
    double window = kFirstWindow;
    for (int trial = 0; trial < kWindowTrials; ++trial) {
        StepSpan bounded = step;
        bounded.end = std::min(step.end, WindowEnd(run, step, window));
        w.end = bounded.end;
        w.grid = ResampleStep(run, bounded, first, period, law.rangeLaw, &law);
        w.fit = FitOven(w.grid.output, w.grid.temperature, period, {options.maxDeadTime},
                        w.grid.bridged, w.grid.unknownOutput);
        // Once more with the pause after the change bridged by the oven just fitted, where
        // its output is the law's (ResampleStep).
        if (first < step.change && w.fit.Explains() && law.proportional.Usable() &&
            law.integral.Usable()) {
            const OvenModel model = w.fit.Chosen().model;
            w.grid = ResampleStep(run, bounded, first, period, law.rangeLaw, &law, &model);
            w.fit = FitOven(w.grid.output, w.grid.temperature, period, {options.maxDeadTime},
                            w.grid.bridged, w.grid.unknownOutput);
        }
        const OvenModel& m = w.fit.Chosen().model;
        const double needed = kTimesFitted * (m.lag + m.secondLag + m.deadTime);
        if (bounded.end == step.end || !(needed > window)) break;
        window = 1.5 * needed;
    }
    return w;
}

// How far off the integral's scale may be for a row's Intl_Gain: no more than the rounding to its
// field's step moves it already (a step q rounds with a spread of q / sqrt(12)), so that seed to
// seed the row comes out the same, within kMostLawScaleError and kMostCoarseLawScaleError.
double IntegralScaleErrorFor(const Suggestion& row, const RegulatorSettings& form) {
    const double value = GainTextValue(row.intlGain).value_or(0);
    if (!(value > 0)) return kMostCoarseLawScaleError;  // no integral: its scale is not used
    const double step = std::pow(10.0, -GainTextDecimals(form.intlGainText));
    return std::clamp(step / std::sqrt(12.0) / value, kMostLawScaleError, kMostCoarseLawScaleError);
}

}  // namespace

void HoldRowsToTheIntegralScale(TuningAnalysis& a) {
    if (a.suggestions.empty()) return;
    double loosest = 0;
    for (const Suggestion& row : a.suggestions)
        loosest = std::max(loosest, IntegralScaleErrorFor(row, a.settings));
    a.integralScaleNeeded = loosest;
    if (a.coarseIntegral.empty()) return;
    const double error = a.law.integral.scaleError;
    std::erase_if(a.suggestions, [&](const Suggestion& row) {
        return error > IntegralScaleErrorFor(row, a.settings);
    });
    std::erase_if(a.notes, [](const std::string& note) {
        return note.starts_with("The integral's scale is known only within");
    });
    if (a.suggestions.empty()) {
        a.law.integral.problem = a.coarseIntegral;
        a.refusal = "the integral constituent's scale is known only within " +
                    FixedText(100 * error, 1) + " %, and the Intl_Gain its suggestions ask for " +
                    "needs it within " + FixedText(100 * loosest, 1) + " %";
        return;
    }
    a.notes.push_back("The integral's scale is known only within " + FixedText(100 * error, 1) +
                      " %: the rows offered are those whose Intl_Gain is so coarse that its "
                      "field's step moves the integral further; their predictions carry it.");
}

// The stages in turn: the law from the whole run, the step on a uniform grid, the oven fitted
// to it, the checks that the step can be read, the suggestions with their predictions.
TuningAnalysis AnalyseStep(const RunSamples& run, const StepSpan& step,
                           const TuningOptions& options) {
    TuningAnalysis a;
    a.step = step;
    a.law = ReadLaw(run);
    // A coarse integral scale is taken on; the rows are held to it once they are made.
    if (a.law.integral.coarseScale) {
        a.coarseIntegral = std::move(a.law.integral.problem);
        a.law.integral.problem.clear();
    }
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
    WindowFit w = FitBounded(run, step, first, a.period, a.law, options);
    a.fit = std::move(w.fit);
    a.measured.assign(w.grid.temperature.begin() + static_cast<std::ptrdiff_t>(w.grid.changeIndex),
                      w.grid.temperature.end());
    a.measuredStart = run.seconds[first] + a.period * static_cast<double>(w.grid.changeIndex) -
                      step.changeSeconds;
    // The measured step as far as it was fitted: its rise and settling lie well within.
    StepSpan fitted = step;
    fitted.end = w.end;
    a.measuredReport = MeasuredReport(run, fitted, options.band);
    a.restingValue = run.temperature[first < step.change ? step.change - 1 : step.change];
    a.resolution =
        ReadingResolution(std::span(run.temperature).subspan(step.change, w.end - step.change));
    if (a.fit.unknownOutputs > 0)
        a.notes.push_back("The output is not known over " +
                          FixedText(a.period * static_cast<double>(a.fit.unknownOutputs), 1) +
                          " s at the regulation range's edge, where the regulator switches between "
                          "full output and its law between two samples: its mean there was fitted "
                          "with the model, not taken as held.");
    if (const std::string note = AwayFromRestNote(run, step, a.fit.Chosen().model, options.band);
        !note.empty())
        a.notes.push_back(note);
    if (!a.fit.Explains()) {
        a.refusal = "the model does not explain the data: " + a.fit.problem;
        return a;
    }
    // Too short or out of reach first: the model is what the step shows, and a step out of
    // reach never enters the regulation range, where the integral's law is read.
    a.refusal = TooShortVerdict(a);
    if (a.refusal.empty()) a.refusal = OutOfReachVerdict(a);
    if (a.refusal.empty()) a.refusal = LawProblem(a.law);
    if (!a.refusal.empty()) return a;
    const Reproduction reproduction = ReproductionOf(a, SuggestionPredictor(a, options).InForce());
    if (!reproduction.problem.empty()) {
        a.doubt = reproduction.problem;
        a.notes.push_back("The suggestions are not to be trusted: " + a.doubt + ".");
    }
    SuggestGains(a, options);
    HoldRowsToTheIntegralScale(a);
    return a;
}

void ResuggestSimc(TuningAnalysis& a, const TuningOptions& options) {
    if (!a.refusal.empty() || a.measured.empty()) return;
    std::erase_if(a.notes, [](const std::string& note) { return note.starts_with("SIMC: "); });
    std::erase_if(a.suggestions, [](const Suggestion& s) { return s.rule == "SIMC"; });
    SuggestionPredictor predictor(a, options);
    if (std::optional<Suggestion> simc = SimcSuggestion(a, options, predictor))
        a.suggestions.insert(a.suggestions.begin(), std::move(*simc));
    HoldRowsToTheIntegralScale(a);
}

}  // namespace pidterm
