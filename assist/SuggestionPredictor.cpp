/*
 * Turns a rule's gains into values the regulator's fields can hold and simulates the step with
 * those values read back from their text, so a prediction carries the rounding the oven would get.
 * The constructor derives the scales and the step from the analysis once; each run then works on
 * its own copy of both step and settings.
 */
#include "SuggestionPredictor.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "FigureText.h"
#include "GainText.h"

namespace pidterm {

namespace {

// Seconds; at the default loop period of 0.1 s this is 72000 passes of the law in one run.
constexpr double kLongestPrediction = 7200;

}  // namespace

SuggestionPredictor::SuggestionPredictor(const TuningAnalysis& a, const TuningOptions& options)
    : m_a(a), m_options(options), m_derivative(a.law.differential.Usable()) {
    const OvenModel& model = a.fit.Chosen().model;
    m_scales = {a.law.proportional.scale, a.law.integral.scale,
                m_derivative ? a.law.differential.scale : 1};
    // The last 0 is the duration, which is set below once the model's times are known.
    m_step = {a.step.from, a.step.to, a.restingValue, a.period, 0};
    // The report judges the measured step on noisy readings; the predicted one is judged
    // alike.
    m_step.noise = a.measuredReport.noise > 0 ? a.measuredReport.noise / 3 : a.fit.noise;
    m_step.resolution = a.resolution;
    // Long enough for a slow answer to settle and be held: times summing to 120 s with a hold of
    // 60 s give 10 * 120 + 2 * 60 = 1320 s, even if only 600 s were measured. The cap comes last,
    // so it also cuts a longer measured span.
    const double measuredSpan = a.period * static_cast<double>(a.measured.size());
    m_step.duration =
        std::min(kLongestPrediction,
                 std::max(measuredSpan, 10 * (model.lag + model.secondLag + model.deadTime) +
                                            2 * options.band.settleHold));
}

bool SuggestionPredictor::Fits(const ControllerGains& gains) const {
    return ExactFieldGains(FieldValuesOf(gains, m_scales, m_derivative), m_a.settings,
                           m_options.gainRange)
        .has_value();
}

// On false, `s` already has the new rule and gains, while its fields and prediction are still what
// they were before the call.
bool SuggestionPredictor::Fill(const char* rule, const ControllerGains& gains, Suggestion& s,
                               bool exact, bool noisy) {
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
    // An infinite range keeps the simulated law from ever leaving it, so the integral is not
    // cleared nor the output forced full or off where no such law was read.
    RegulatorSettings tried = m_a.settings;
    if (!m_a.law.rangeLaw) tried.range = std::numeric_limits<double>::infinity();
    tried.propGain = *GainTextValue(s.propGain);
    tried.intlGain = *GainTextValue(s.intlGain);
    tried.deriGain = *GainTextValue(s.deriGain);
    PredictedStep step = m_step;
    if (!noisy) step.realisations = 0;
    s.prediction = PredictStep(m_a.fit.Chosen().model, tried, m_scales, step, m_options.band);
    // `s` may be filled more than once; a doubt from earlier gains must not outlive them.
    s.settlingDoubt.clear();
    if (const auto spread = SettlingSpread(s.prediction))
        s.settlingDoubt = "settles within " + FixedText(spread->first, 0) +
                          " s in some of the "
                          "runs on noisy readings and only after " +
                          FixedText(spread->second, 0) + " s in others: the noise decides";
    return true;
}

// Lasts just the measured span, without the constructor's margin or cap, so that an answer still
// unsettled when the recording ends is unsettled in both.
Prediction SuggestionPredictor::InForce() const {
    RegulatorSettings inForce = m_a.settings;
    if (!m_a.law.rangeLaw) inForce.range = std::numeric_limits<double>::infinity();
    PredictedStep step = m_step;
    step.duration = m_a.period * static_cast<double>(m_a.measured.size());
    return PredictStep(m_a.fit.Chosen().model, inForce, m_scales, step, m_options.band);
}

}  // namespace pidterm
