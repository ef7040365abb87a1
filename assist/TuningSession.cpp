/*
 * Picks one set point change out of a run, has it analysed once in the constructor, and turns the
 * result into the texts, table rows and gains to show. The constructor leaves everything in
 * m_analysis and m_options, which the other methods read. Moving the slider rewrites the
 * closed-loop factor and then has SIMC suggested again in the same m_analysis, so rows and texts
 * read earlier are out of date. The choice is held as a rule's name and looked up again on each
 * query.
 */
#include "TuningSession.h"

#include <algorithm>
#include <cmath>

#include "FigureText.h"

namespace pidterm {

namespace {

// The slider spans tc from a quarter of L to four times L.
constexpr double kFactorSpan = 4;

// An absent value gives `none` alone, without the unit.
std::string Figure(const std::optional<double>& value, const char* unit, const char* none) {
    return value ? FixedText(*value, 1) + unit : none;
}

TuningSession::Row RowOf(const std::string& rule, const std::string& pg, const std::string& ig,
                         const std::string& dg, const StepReport& r) {
    return {rule,
            pg,
            ig,
            dg,
            Figure(r.riseTime, " s", "-"),
            Figure(r.overshootPercent, " %", "none"),
            Figure(r.settlingTime, " s", "not settled")};
}

}  // namespace

const TuningSession::Row TuningSession::kHeadings = {
    "Rule", "Prop_Gain", "Intl_Gain", "Deri_Gain", "Rise time", "Overshoot", "Settling time"};

std::optional<std::size_t> StepNear(const std::vector<StepSpan>& steps,
                                    std::optional<double> sample) {
    if (steps.empty()) return std::nullopt;
    if (!sample) return steps.size() - 1;
    std::size_t chosen = 0;
    // No early exit, so the last change at or before the sample wins: with changes at 100, 400 and
    // 700, sample 450 gives index 1. A sample before them all leaves the initial 0.
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (static_cast<double>(steps[i].change) <= *sample) chosen = i;
    return chosen;
}

double TuningSession::ClosedLoopFactorAt(int position) {
    const int p = std::clamp(position, 0, kSliderEnd);
    // The exponent runs from -1 to 1: position 0 gives 1/4, 50 gives 1, 75 gives 2 and 100 gives
    // 4. The 2.0 keeps the division out of integers.
    return std::pow(kFactorSpan, 2.0 * p / kSliderEnd - 1);
}

TuningSession::TuningSession(const RunSamples& run, std::optional<double> nearSample, bool live,
                             const TuningOptions& options)
    : m_options(options), m_live(live) {
    // Replaces the factor in the caller's options, so that the analysis below agrees with the
    // slider's starting position.
    m_options.closedLoopFactor = ClosedLoopFactorAt(m_sliderPosition);
    const std::vector<StepSpan> steps = StepsOf(run);
    const std::optional<std::size_t> step = StepNear(steps, nearSample);
    m_hasStep = step.has_value();
    if (!m_hasStep) {
        m_analysis.refusal = "no set point change in the run";
        return;
    }
    const StepSpan& span = steps[*step];
    m_analysis = AnalyseStep(run, span, m_options);
    // A change at sample 0 has no sample before it, so the index stays at 0 instead of going
    // below.
    for (std::size_t k = span.change > 0 ? span.change - 1 : 0; k < span.end; ++k)
        m_measuredCurve.push_back({run.seconds[k] - span.changeSeconds, run.temperature[k]});
    if (!m_analysis.suggestions.empty()) m_chosenRule = m_analysis.suggestions.front().rule;
}

TuningSession TuningSession::BeingAnalysed(bool live) {
    TuningSession session;
    session.m_analysing = true;
    session.m_live = live;
    // A refusal that isn't empty keeps CanTune false.
    session.m_analysis.refusal = "the step is still being analysed";
    return session;
}

std::string TuningSession::Heading() const {
    // Tested first, because the placeholder has no step either.
    if (m_analysing) return "Analysing the step\u2026";
    if (!m_hasStep) return "No set point change";
    return "Step " + FixedText(m_analysis.step.from, 2) + " \u2192 " +
           FixedText(m_analysis.step.to, 2) + ", " +
           std::to_string(m_analysis.step.end - m_analysis.step.change) + " samples";
}

void TuningSession::SetSliderPosition(int position) {
    position = std::clamp(position, 0, kSliderEnd);
    if (position == m_sliderPosition) return;
    m_sliderPosition = position;
    m_options.closedLoopFactor = ClosedLoopFactorAt(position);
    ResuggestSimc(m_analysis, m_options);
}

// The tc the SIMC row has: the slider's, or longer where its gains did not fit the fields or it
// was predicted to overshoot beyond the limit; against the dead time SIMC was applied to.
std::string TuningSession::ClosedLoopText() const {
    double deadTime = 0;
    double factor = m_options.closedLoopFactor;
    for (const Suggestion& s : m_analysis.suggestions) {
        // The dead time must be positive, as it divides below.
        if (s.rule != "SIMC" || !(s.closedLoopDeadTime > 0)) continue;
        deadTime = s.closedLoopDeadTime;
        factor = s.closedLoopTime / deadTime;
    }
    std::string text =
        "tc = " + FixedText(factor, 2) + " L = " + FixedText(factor * deadTime, 1) + " s";
    // The factor comes from a division, so the 0.1 % margin keeps rounding from reading as
    // lengthening. A tc of 9 s over a dead time of 6 s, with the slider at 1, shows 1.50 L,
    // lengthened from 1.00 L.
    if (factor > m_options.closedLoopFactor * 1.001)
        text += " (lengthened from " + FixedText(m_options.closedLoopFactor, 2) + " L)";
    return text;
}

std::vector<TuningSession::Row> TuningSession::Rows() const {
    std::vector<Row> rows;
    if (!m_hasStep) return rows;
    for (const Suggestion& s : m_analysis.suggestions)
        rows.push_back(RowOf(s.rule, s.propGain, s.intlGain, s.deriGain, s.prediction.report));
    const RegulatorSettings& now = m_analysis.settings;
    // Must stay last: ChooseRow and ChosenRow use row numbers as indices into the suggestions.
    rows.push_back(RowOf("measured", now.propGainText, now.intlGainText, now.deriGainText,
                         m_analysis.measuredReport));
    return rows;
}

void TuningSession::ChooseRow(std::size_t row) {
    const auto& suggestions = m_analysis.suggestions;
    m_chosenRule = row < suggestions.size() ? suggestions[row].rule : std::string();
}

std::optional<std::size_t> TuningSession::ChosenRow() const {
    const auto& suggestions = m_analysis.suggestions;
    // An empty name means no choice; a rule no longer among the suggestions also gives nothing.
    for (std::size_t i = 0; i < suggestions.size(); ++i)
        if (!m_chosenRule.empty() && suggestions[i].rule == m_chosenRule) return i;
    return std::nullopt;
}

// The range is checked on each call, so a chosen row can still give nothing, even when
// CanPutInFields is true.
std::optional<GainTexts> TuningSession::ChosenGains() const {
    const std::optional<std::size_t> row = ChosenRow();
    if (!row) return std::nullopt;
    const Suggestion& s = m_analysis.suggestions[*row];
    // What the regulator refuses ends the session: nothing outside the fields' range goes in.
    for (const std::string* text : {&s.propGain, &s.intlGain, &s.deriGain})
        if (!FieldTakes(*text, m_options.gainRange)) return std::nullopt;
    return GainTexts{s.propGain, s.intlGain, s.deriGain};
}

}  // namespace pidterm
