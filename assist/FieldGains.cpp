/*
 * Turns a controller's gains into texts that the three gain fields accept. FieldValuesOf converts
 * them to field units through the law's scales; ExactFieldGains then only rounds, giving nothing
 * if a field would refuse its text, while FittedFieldGains first scales and raises values and
 * records what it changed. Both pass their final texts through FieldTakes.
 */
#include "FieldGains.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "FigureText.h"
#include "GainText.h"

namespace pidterm {

namespace {

// In the order of the arrays in FittedFieldGains, which share one index.
constexpr std::array<const char*, 3> kFieldNames = {"Prop_Gain", "Intl_Gain", "Deri_Gain"};

// The least value above 0 a field in the form of `form` shows: 1 in a whole field, else its
// last decimal's, as far as five characters hold it ("0.001").
double LeastStep(const std::string& form) {
    // A form of "0.25" gives 0.01; "0.1234" gives 0.001, not 0.0001.
    return std::pow(10.0, -std::min(GainTextDecimals(form), 3));
}

// The range is checked on the rounded text, not on the value: 10000.4 in a whole field becomes
// "10000" and passes a limit of 10000.
std::optional<std::string> TextIn(double value, const std::string& form, const GainRange& range) {
    std::optional<std::string> text = GainText(value, form);
    if (!text || !FieldTakes(*text, range)) return std::nullopt;
    return text;
}

}  // namespace

FieldValues FieldValuesOf(const ControllerGains& g, const LawScales& scales, bool derivative) {
    FieldValues v;
    v.propGain = g.kc / scales.proportional;
    // An integral time of 0 stands for no integral action and must not be divided by.
    v.intlGain = g.ti > 0 ? g.kc / g.ti / scales.integral : 0;
    v.deriGain = derivative ? g.kc * g.td / scales.differential : 0;
    return v;
}

bool FieldTakes(const std::string& text, const GainRange& range) {
    const std::optional<double> value = GainTextValue(text);
    return text.size() <= kGainTextLength && value && range.Holds(*value);
}

std::optional<FieldGains> ExactFieldGains(const FieldValues& v, const RegulatorSettings& form,
                                          const GainRange& range) {
    const auto pg = TextIn(v.propGain, form.propGainText, range);
    const auto ig = TextIn(v.intlGain, form.intlGainText, range);
    const auto dg = TextIn(v.deriGain, form.deriGainText, range);
    if (!pg || !ig || !dg) return std::nullopt;
    return FieldGains{*pg, *ig, *dg, {}};
}

std::optional<FieldGains> FittedFieldGains(const FieldValues& v, const RegulatorSettings& form,
                                           const GainRange& range) {
    std::array<double, 3> values = {v.propGain, v.intlGain, v.deriGain};
    const std::array<const std::string*, 3> forms = {&form.propGainText, &form.intlGainText,
                                                     &form.deriGainText};
    std::string adjustment;
    const double largest = *std::max_element(values.begin(), values.end());
    if (largest > range.most) {
        // One factor for all three keeps their ratios: with a limit of 10000, gains of 20000, 400
        // and 50 become 10000, 200 and 25.
        const double factor = range.most / largest;
        for (double& value : values)
            value *= factor;
        adjustment = "its gains scaled by " + FixedText(factor, 3) +
                     " (the integral and derivative times kept) to fit the fields' " +
                     FixedText(range.most, 0);
    }
    std::array<std::string, 3> texts;
    for (std::size_t f = 0; f < 3; ++f) {
        // The product with the factor can land a rounding error above the limit, hence the cap.
        std::optional<std::string> text = GainText(std::min(values[f], range.most), *forms[f]);
        if (!text) return std::nullopt;
        const double shown = *GainTextValue(*text);
        // A constituent the rule has must not vanish: 0.3 in a whole field shows "0" and is raised
        // to "1". One that is 0 stays 0 unless the range starts higher.
        const double wanted =
            values[f] > 0 ? std::max(range.least, LeastStep(*forms[f])) : range.least;
        if (shown < wanted) {
            text = GainText(wanted, *forms[f]);
            if (!text) return std::nullopt;
            adjustment += std::string(adjustment.empty() ? "" : "; ") + kFieldNames[f] + " " +
                          FixedText(values[f], 3) + " raised to " + *text +
                          (values[f] > 0 ? ", the field's least step" : ", the range's least");
        }
        // Raising can itself overshoot a narrow range, so the final text is checked again.
        if (!FieldTakes(*text, range)) return std::nullopt;
        texts[f] = *text;
    }
    return FieldGains{texts[0], texts[1], texts[2], adjustment};
}

}  // namespace pidterm
