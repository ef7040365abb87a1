/*
 * Writes numbers and lengths of time as text that does not depend on the locale, which
 * std::to_chars ignores.
 */
#include "FigureText.h"

#include <charconv>
#include <cmath>

namespace pidterm {

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    const double scale = std::pow(10.0, decimals);
    // -0.004 with 2 decimals scales to -0.4 and rounds to 0, so the sign goes before the digits
    // are written.
    if (std::round(value * scale) == 0) value = 0;  // no "-0.00"
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return "?";
    return std::string(text, end);
}

std::string SignedFixedText(double value, int decimals) {
    std::string text = FixedText(value, decimals);
    // Looks at the written digits too: 0.004 becomes "0.00" and gets no '+'.
    if (value > 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, "+");
    return text;
}

std::string DurationText(double seconds) {
    // Negated so that a NaN ends here as well.
    if (!(seconds >= 0.5)) return "< 1 s";
    const long long whole = std::llround(seconds);
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) {
        const long long s = whole % 60;
        return std::to_string(whole / 60) + " min" + (s ? " " + std::to_string(s) + " s" : "");
    }
    // Rounded from the raw seconds: 3599.6 s is 3600 whole seconds, then 60 minutes, "1 h".
    const long long minutes = std::llround(seconds / 60);
    const long long m = minutes % 60;
    return std::to_string(minutes / 60) + " h" + (m ? " " + std::to_string(m) + " min" : "");
}

}  // namespace pidterm
