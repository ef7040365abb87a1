#pragma once

#include <optional>
#include <string>

#include "RunSamples.h"
#include "StepPrediction.h"
#include "TuningRules.h"

namespace pidterm {

/// The values a gain field takes. The regulator refuses any other, and a value it refuses ends
/// the session: every suggestion is held inside. By default the documented regulator's 0 to
/// 10000, the same for Prop_Gain, Intl_Gain and Deri_Gain.
struct GainRange {
    double least = 0;
    double most = 10000;

    bool Holds(double value) const { return value >= least && value <= most; }
};

/// A controller's gains in the fields' units, as the rule gives them (not rounded).
struct FieldValues {
    double propGain = 0;
    double intlGain = 0;
    double deriGain = 0;
};

/// `gains` through the law's scales; Deri_Gain 0 without `derivative`.
FieldValues FieldValuesOf(const ControllerGains& gains, const LawScales& scales, bool derivative);

/// A rule's gains as the three fields take them.
struct FieldGains {
    std::string propGain;
    std::string intlGain;
    std::string deriGain;
    /// What was changed for them to fit the fields, as a phrase for a note; empty when nothing.
    std::string adjustment;
};

/// Whether `text` is one a gain field takes: at most five characters, a number inside `range`.
bool FieldTakes(const std::string& text, const GainRange& range);

/// The values as the fields take them, in the form of the fields' texts in `form` (whole where
/// they are whole), rounded and nothing more; nothing when one is too long or leaves `range`.
std::optional<FieldGains> ExactFieldGains(const FieldValues& values, const RegulatorSettings& form,
                                          const GainRange& range);

/// As ExactFieldGains, made to fit where it does not: all three scaled down alike until the
/// largest is inside the range (the integral and derivative times kept), then a constituent the
/// rule has that its field would round to 0, or one below the range, raised to the field's least
/// step or the range's least value; `adjustment` says so. Nothing when even that does not fit.
std::optional<FieldGains> FittedFieldGains(const FieldValues& values, const RegulatorSettings& form,
                                           const GainRange& range);

}  // namespace pidterm
