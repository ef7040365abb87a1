#include "TuningAssistant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "FigureText.h"
#include "GainText.h"
#include "StepResponse.h"

namespace pidterm {

namespace {

// Unbroken samples before the change that the fit may take too: their output is known, so the
// dead time's first samples need not be given up.
constexpr double kBeforeChange = 120;
constexpr double kLongestPrediction = 7200;
// SIMC's tc is lengthened by this factor at a time, at most so many times (to 10.7 times).
constexpr double kClosedLoopStretch = 1.2;
constexpr int kClosedLoopTrials = 14;
// How far tc is lengthened, at most, for SIMC's gains to fit the fields (1.2^80: 2e6 times).
constexpr int kFittingTrials = 80;
// Further steps tried for a steadier settling time.
constexpr int kSteadierTrials = 2;

struct Grid {
    std::vector<double> output;
    std::vector<double> temperature;
    /// 1 where no sample lies within half a period: the temperature only bridges a pause.
    std::vector<std::uint8_t> bridged;
    std::size_t changeIndex = 0;
};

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

// The samples from `first` to `end` on a uniform grid of `period`: the temperature interpolated,
// the output held from the sample before, and where a pause is bridged.
Grid Resample(const RunSamples& run, const StepSpan& step, std::size_t first, double period,
              bool rangeLaw) {
    const std::size_t change = step.change;
    const std::size_t end = step.end;
    Grid grid;
    const double t0 = run.seconds[first];
    const double span = run.seconds[end - 1] - t0;
    const auto points = static_cast<std::size_t>(span / period) + 1;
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
    }
    return grid;
}

// The set point changes while sampling is stopped (SAVE is offered only then): a short pause
// at the change is bridged, the output held from the sample before it, so that the oven's state
// and the output it had felt come from samples rather than from a guess.
constexpr double kLongestBridgedPause = 30;

std::size_t FirstBefore(const RunSamples& run, std::size_t change, double period) {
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

StepReport MeasuredReport(const RunSamples& run, const StepSpan& step,
                          const StepResponseSettings& band) {
    StepResponse reports(band);
    if (step.change > 0)
        reports.Add(step.change - 1, run.seconds[step.change - 1],
                    run.temperature[step.change - 1]);
    // From when the regulator took the new set point, as the predictions and the live report.
    reports.Change(step.change, step.changeSeconds, step.from, step.to);
    for (std::size_t k = step.change; k < step.end; ++k)
        reports.Add(k, run.seconds[k], run.temperature[k]);
    return *reports.Current();
}

std::string LawProblem(const LawReading& law) {
    if (!law.proportional.Usable())
        return "the proportional constituent " + law.proportional.problem;
    if (!law.integral.Usable()) return "the integral constituent " + law.integral.problem;
    return {};
}

// A step that did not last the rise the model needs to be told (2 T + L, the lags of two
// together): a short one reads the lag and the gain short, and gains from them would be wrong.
std::string TooShort(const TuningAnalysis& a) {
    const OvenModel& m = a.fit.Chosen().model;
    const double needed = 2 * (m.lag + m.secondLag) + m.deadTime;
    const double recorded = a.period * static_cast<double>(a.measured.size());
    if (recorded >= needed) return {};
    return "the step is too short: " + FixedText(recorded, 1) +
           " s recorded after the change, where this oven needs at least 2 T + L = " +
           FixedText(needed, 1) + " s to be read";
}

// A set point the oven does not reach at full output (or, heat only, cools below ambient for):
// no gains bring it there, and every prediction would be "not settled".
std::string OutOfReach(const TuningAnalysis& a) {
    const OvenModel& m = a.fit.Chosen().model;
    const double highest = m.ambient + m.gain * a.settings.fullOutput;
    if (a.step.to > highest)
        return "the set point " + FixedText(a.step.to, 2) +
               " is beyond what full output reaches (about " + FixedText(highest, 1) + " degrees)";
    if (a.step.to < m.ambient)
        return "the set point " + FixedText(a.step.to, 2) + " is below the ambient (about " +
               FixedText(m.ambient, 1) + " degrees), which the oven does not cool below";
    return {};
}

// The model SIMC is applied to: with a derivative, two lags as they are; else one lag by the
// half rule. The dead time is at least half a sample period, the least a sampled loop has.
OvenModel SimcModel(const OvenModel& model, double period, bool derivative) {
    OvenModel simc = derivative ? model : FirstOrderEquivalent(model, period / 2);
    simc.deadTime = std::max(simc.deadTime, period / 2);
    return simc;
}

// What a rule's gains are predicted to give, as the fields take them (rounded).
class Predictor {
public:
    Predictor(const TuningAnalysis& a, const TuningOptions& options)
        : m_a(a), m_options(options), m_derivative(a.law.differential.Usable()) {
        const OvenModel& model = a.fit.Chosen().model;
        m_scales = {a.law.proportional.scale, a.law.integral.scale,
                    m_derivative ? a.law.differential.scale : 1};
        m_step = {a.step.from, a.step.to, a.restingValue, a.period, 0};
        // The report judges the measured step on noisy readings; the predicted one is judged
        // alike.
        m_step.noise = a.measuredReport.noise > 0 ? a.measuredReport.noise / 3 : a.fit.noise;
        m_step.resolution = a.resolution;
        const double measuredSpan = a.period * static_cast<double>(a.measured.size());
        m_step.duration =
            std::min(kLongestPrediction,
                     std::max(measuredSpan, 10 * (model.lag + model.secondLag + model.deadTime) +
                                                2 * options.band.settleHold));
    }

    bool Derivative() const { return m_derivative; }

    // Whether `gains` fit the fields as they are, rounded and nothing more.
    bool Fits(const ControllerGains& gains) const {
        return ExactFieldGains(FieldValuesOf(gains, m_scales, m_derivative), m_a.settings,
                               m_options.gainRange)
            .has_value();
    }

    // Fills `s` from `gains`; false when they do not fit the fields. `exact`: as the rule gives
    // them, rounded; else made to fit (FittedFieldGains). `noisy` false: the noise-free run
    // alone (a quick look).
    bool Fill(const char* rule, const ControllerGains& gains, Suggestion& s, bool exact,
              bool noisy = true) {
        s.rule = rule;
        s.gains = gains;
        const FieldValues values = FieldValuesOf(gains, m_scales, m_derivative);
        const std::optional<FieldGains> fields =
            exact ? ExactFieldGains(values, m_a.settings, m_options.gainRange)
                  : FittedFieldGains(values, m_a.settings, m_options.gainRange);
        if (!fields) return false;
        s.propGain = fields->propGain;
        s.intlGain = fields->intlGain;
        s.deriGain = fields->deriGain;
        s.fieldAdjustment = fields->adjustment;
        RegulatorSettings tried = m_a.settings;
        if (!m_a.law.rangeLaw) tried.range = std::numeric_limits<double>::infinity();
        tried.propGain = *GainTextValue(s.propGain);
        tried.intlGain = *GainTextValue(s.intlGain);
        tried.deriGain = *GainTextValue(s.deriGain);
        PredictedStep step = m_step;
        if (!noisy) step.realisations = 0;
        s.prediction = PredictStep(m_a.fit.Chosen().model, tried, m_scales, step, m_options.band);
        return true;
    }

private:
    const TuningAnalysis& m_a;
    const TuningOptions& m_options;
    bool m_derivative;
    LawScales m_scales;
    PredictedStep m_step;
};

double Overshoot(const Suggestion& s) {
    return s.prediction.report.overshootPercent.value_or(0);
}

// Whether the fields keep every constituent the rule asks for (whole-number fields round a
// small gain to 0).
bool KeepsConstituents(const Suggestion& s) {
    return (s.gains.ti <= 0 || *GainTextValue(s.intlGain) > 0) &&
           (s.gains.td <= 0 || *GainTextValue(s.deriGain) > 0);
}

// Whether the noisy runs disagree on the settling time: the tenth of them that settled first
// or last more than 20 % from the median. A peak that grazes the settling band settles either
// at once or only after another pass, a figure that the noise decides.
bool Unsteady(const Prediction& prediction) {
    const std::vector<double>& t = prediction.noisySettling;
    if (t.size() < 5) return false;
    const double median = t[t.size() / 2];
    const std::size_t tenth = t.size() / 10;
    return t[t.size() - 1 - tenth] > 1.2 * median || t[tenth] < 0.8 * median;
}

// A few more steps of tc for a suggestion whose settling the noise decides; it stays as it is
// when none of them settles steadily within the overshoot limit.
void Steadier(const OvenModel& model, const TuningOptions& options, Predictor& p,
              Suggestion& simc) {
    for (int more = 1; more <= kSteadierTrials; ++more) {
        Suggestion s;
        s.closedLoopTime = simc.closedLoopTime * std::pow(kClosedLoopStretch, more);
        if (!p.Fill("SIMC", SimcGains(model, s.closedLoopTime, p.Derivative()), s, true) ||
            !KeepsConstituents(s))
            return;
        if (Overshoot(s) <= options.overshootLimit && !Unsteady(s.prediction)) {
            simc = std::move(s);
            return;
        }
    }
}

// The shortest tc from `first` on, lengthened by a fifth at a time, whose gains fit the fields:
// they fall as tc grows. Nothing when none does.
std::optional<double> FittingClosedLoopTime(const OvenModel& model, double first, Predictor& p) {
    double tc = first;
    for (int trial = 0; trial < kFittingTrials; ++trial, tc *= kClosedLoopStretch)
        if (p.Fits(SimcGains(model, tc, p.Derivative()))) return tc;
    return std::nullopt;
}

// SIMC with tc from the option's multiple of the dead time, lengthened first as far as its
// gains need to fit the fields, then step by step while the predicted overshoot is above the
// limit. A lag-dominant oven overshoots a set point step by design under tc = L (the integral
// time 4 (tc + L) is shorter than the lag): 17 % at L/T = 0.05 without the clamp. Where no tc
// tried gets within the limit (a field too coarse for the gain the oven needs), the one
// predicted to overshoot least is given, and flagged. The first tc tried keeps every constituent
// (a field's least step where it would round one to 0); a later one that loses one ends the
// lengthening.
std::optional<Suggestion> Simc(TuningAnalysis& a, const TuningOptions& options, Predictor& p) {
    const OvenModel model = SimcModel(a.fit.Chosen().model, a.period, p.Derivative());
    const double wanted = options.closedLoopFactor * model.deadTime;
    const std::optional<double> fitting = FittingClosedLoopTime(model, wanted, p);
    if (!fitting) {
        a.notes.push_back("SIMC: its gains do not fit the fields (" +
                          FixedText(options.gainRange.least, 0) + " to " +
                          FixedText(options.gainRange.most, 0) + ") whatever tc: not offered.");
        return std::nullopt;
    }
    const double first = *fitting;
    std::optional<Suggestion> best;
    bool bestNoisy = false;
    for (int trial = 0; trial < kClosedLoopTrials; ++trial) {
        Suggestion s;
        s.closedLoopTime = first * std::pow(kClosedLoopStretch, trial);
        if (!p.Fill("SIMC", SimcGains(model, s.closedLoopTime, p.Derivative()), s, trial > 0,
                    false))
            break;
        if (trial > 0 && !KeepsConstituents(s)) break;
        // The noise-free run overshoots less than the noisy readings show: a quick first look.
        bool noisy = false;
        if (Overshoot(s) <= options.overshootLimit) {
            p.Fill("SIMC", s.gains, s, trial > 0);
            noisy = true;
        }
        if (!best || Overshoot(s) < Overshoot(*best)) {
            best = std::move(s);
            bestNoisy = noisy;
        }
        if (noisy && Overshoot(*best) <= options.overshootLimit) break;
    }
    if (!best) return best;
    if (!bestNoisy) p.Fill("SIMC", best->gains, *best, best->closedLoopTime > first);
    best->closedLoopDeadTime = model.deadTime;
    best->overshootFlagged = Overshoot(*best) > options.overshootLimit;
    if (!best->overshootFlagged && Unsteady(best->prediction)) Steadier(model, options, p, *best);
    if (first > wanted)
        a.notes.push_back("SIMC: tc lengthened from " + FixedText(wanted, 1) + " s to " +
                          FixedText(first, 1) + " s for its gains to fit the fields (" +
                          FixedText(options.gainRange.least, 0) + " to " +
                          FixedText(options.gainRange.most, 0) + ").");
    if (!best->fieldAdjustment.empty()) a.notes.push_back("SIMC: " + best->fieldAdjustment + ".");
    if (best->overshootFlagged)
        a.notes.push_back("SIMC: predicted to overshoot by " + FixedText(Overshoot(*best), 1) +
                          " %, above " + FixedText(options.overshootLimit, 1) +
                          " %, whatever tc: the fields' steps are too coarse for the gains this "
                          "oven needs (try them with care).");
    else if (best->closedLoopTime > first)
        a.notes.push_back("SIMC: tc lengthened from " + FixedText(first, 1) + " s to " +
                          FixedText(best->closedLoopTime, 1) + " s for a predicted overshoot of " +
                          FixedText(Overshoot(*best), 1) + " % (at most " +
                          FixedText(options.overshootLimit, 1) + " %).");
    return best;
}

void Suggest(TuningAnalysis& a, const TuningOptions& options) {
    Predictor predictor(a, options);
    const bool derivative = predictor.Derivative();
    if (!derivative)
        a.notes.push_back(
            "The derivative constituent's law was not read: PI suggestions, "
            "Deri_Gain 0.");
    if (std::optional<Suggestion> simc = Simc(a, options, predictor))
        a.suggestions.push_back(std::move(*simc));
    const OvenModel one = FirstOrderEquivalent(a.fit.Chosen().model, a.period / 2);
    const std::pair<const char*, ControllerGains> others[] = {
        {"AMIGO", AmigoGains(one, derivative)},
        {"Ziegler-Nichols", ZieglerNicholsGains(one, derivative)}};
    for (const auto& [rule, gains] : others) {
        Suggestion suggestion;
        if (!predictor.Fill(rule, gains, suggestion, false)) {
            a.notes.push_back(std::string(rule) + ": its gains do not fit the fields (" +
                              FixedText(options.gainRange.least, 0) + " to " +
                              FixedText(options.gainRange.most, 0) + "): not offered.");
            continue;
        }
        if (!suggestion.fieldAdjustment.empty())
            a.notes.push_back(std::string(rule) + ": " + suggestion.fieldAdjustment + ".");
        a.suggestions.push_back(std::move(suggestion));
    }
}

}  // namespace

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
    const std::size_t first = FirstBefore(run, step.change, a.period);
    const Grid grid = Resample(run, step, first, a.period, a.law.rangeLaw);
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
    a.refusal = TooShort(a);
    if (a.refusal.empty()) a.refusal = OutOfReach(a);
    if (a.refusal.empty()) a.refusal = LawProblem(a.law);
    if (a.refusal.empty()) Suggest(a, options);
    return a;
}

namespace {

std::string LawLine(const char* what, const LawFit& fit) {
    std::string line = std::string("  ") + what;
    if (fit.samples == 0 || fit.scale == 0) return line + ": not read, " + fit.problem + "\n";
    line += ": scale " + FixedText(fit.scale, 3) + " (R² " + FixedText(fit.rSquared, 3) + ", ±" +
            FixedText(100 * fit.scaleError, 1) + " %, " + std::to_string(fit.samples) + " samples)";
    if (!fit.Usable()) line += ": not used, " + fit.problem;
    return line + "\n";
}

std::string Figure(const std::optional<double>& value, const char* unit, const char* none) {
    return value ? FixedText(*value, 1) + unit : none;
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text + " ";
}

std::string FiguresLine(const std::string& name, const std::string& pg, const std::string& ig,
                        const std::string& dg, const StepReport& r) {
    return "  " + Padded(name, 16) + Padded(pg, 9) + Padded(ig, 9) + Padded(dg, 9) +
           Padded(Figure(r.riseTime, " s", "-"), 10) +
           Padded(Figure(r.overshootPercent, " %", "-"), 10) +
           Figure(r.settlingTime, " s", "not settled") + "\n";
}

std::string ModelLines(const OvenFit& fit) {
    const ModelFit& m = fit.Chosen();
    std::string text = fit.twoLags ? "Oven: two lags and a dead time (fits clearly better than one "
                                     "lag, which leaves " +
                                         FixedText(fit.firstOrder.residual, 2) + " degrees)\n"
                                   : "Oven: first order plus dead time\n";
    text += "  K = " + FixedText(m.model.gain, 5) + " degrees per output unit\n";
    text += "  T = " + FixedText(m.model.lag, 1) + " s\n";
    if (fit.twoLags) text += "  T2 = " + FixedText(m.model.secondLag, 1) + " s\n";
    text += "  L = " + FixedText(m.model.deadTime, 1) + " s\n";
    text += "  ambient = " + FixedText(m.model.ambient, 1) + " degrees\n";
    text += "  fit: " + FixedText(m.residual, 3) +
            " degrees left (root mean square) against a noise of " + FixedText(fit.noise, 3) + "\n";
    return text;
}

}  // namespace

void ResuggestSimc(TuningAnalysis& a, const TuningOptions& options) {
    if (!a.refusal.empty() || a.measured.empty()) return;
    std::erase_if(a.notes, [](const std::string& note) { return note.starts_with("SIMC: "); });
    std::erase_if(a.suggestions, [](const Suggestion& s) { return s.rule == "SIMC"; });
    Predictor predictor(a, options);
    if (std::optional<Suggestion> simc = Simc(a, options, predictor))
        a.suggestions.insert(a.suggestions.begin(), std::move(*simc));
}

std::string LawText(const TuningAnalysis& a) {
    std::string text =
        "Regulator law (the output is P + I + D clamped to 0.." +
        FixedText(a.settings.fullOutput, 0) +
        (a.law.rangeLaw ? " inside the regulation range, fully on below it and off above it"
                        : " everywhere") +
        "):\n";
    text += LawLine("P = scale x Prop_Gain x e", a.law.proportional);
    text += LawLine("change of I = scale x Intl_Gain x e dt", a.law.integral);
    text += LawLine("D = scale x Deri_Gain x de/dt", a.law.differential);
    return text;
}

std::string ModelText(const TuningAnalysis& a) {
    std::string text = a.fit.firstOrder.model.lag > 0 ? ModelLines(a.fit) : std::string();
    for (const std::string& note : a.notes)
        text += "Note: " + note + "\n";
    if (!a.refusal.empty()) text += "No gains: " + a.refusal + "\n";
    return text;
}

std::string AnalysisText(const TuningAnalysis& a) {
    std::string text = "Step: " + FixedText(a.step.from, 2) + " -> " + FixedText(a.step.to, 2) +
                       ", " + std::to_string(a.step.end - a.step.change) + " samples\n";
    text += LawText(a) + ModelText(a);
    if (!a.refusal.empty()) return text;
    text += "Suggestions (predicted):\n";
    text += "  " + Padded("rule", 16) + Padded("Prop_Gain", 9) + Padded("Intl_Gain", 9) +
            Padded("Deri_Gain", 9) + Padded("rise", 10) + Padded("overshoot", 10) + "settling\n";
    for (const Suggestion& s : a.suggestions)
        text += FiguresLine(s.rule, s.propGain, s.intlGain, s.deriGain, s.prediction.report);
    text += FiguresLine("measured", a.settings.propGainText, a.settings.intlGainText,
                        a.settings.deriGainText, a.measuredReport);
    return text;
}

}  // namespace pidterm
