#pragma once

#include "TuningAnalysis.h"

namespace pidterm {

/// What a rule's gains are predicted to give on the analysis's oven, as the fields take them
/// (rounded, inside the options' range). Holds references: `analysis` and `options` outlive it,
/// and the analysis's law, fit, step and measured answer are not changed while it is used.
class SuggestionPredictor {
public:
    SuggestionPredictor(const TuningAnalysis& analysis, const TuningOptions& options);

    /// Whether the derivative's law was read: the rules give PID, else PI.
    bool Derivative() const { return m_derivative; }

    /// Whether `gains` fit the fields as they are, rounded and nothing more.
    bool Fits(const ControllerGains& gains) const;

    /// Fills `s` from `gains` and predicts its step; false when they do not fit the fields.
    /// `exact`: as the rule gives them, rounded; else made to fit (FittedFieldGains). `noisy`
    /// false: the noise-free run alone (a quick look; the report's figures are then that run's).
    bool Fill(const char* rule, const ControllerGains& gains, Suggestion& s, bool exact,
              bool noisy = true);

    /// The measured step as the model predicts it under the gains in force at the change, over
    /// the span measured.
    Prediction InForce() const;

private:
    const TuningAnalysis& m_a;
    const TuningOptions& m_options;
    bool m_derivative;
    LawScales m_scales;
    PredictedStep m_step;
};

}  // namespace pidterm
