/*
 * Converts between gain values and the short texts of the gain fields. GainText tries ever fewer
 * decimals until the text fits, and GainTextValue reads such a text back.
 */
#include "GainText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pidterm {

std::optional<std::string> GainText(double value, std::string_view current) {
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    const std::size_t mark = current.find_first_of(".,");
    const bool whole = mark == std::string_view::npos;
    char text[64];
    if (whole) {
        std::snprintf(text, sizeof text, "%.0f", value);
        // A huge value is cut short by the buffer but is still too long, so it is refused.
        if (std::string_view(text).size() > kGainTextLength) return std::nullopt;
        return std::string(text);
    }
    // As many decimals as the five characters leave beside the whole part and the mark.
    for (int decimals = 4; decimals >= 0; --decimals) {
        // 12.3456 gives "12.3456", then "12.346", then "12.35", which fits.
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        std::string out(text);
        if (out.size() > kGainTextLength) continue;
        if (decimals > 0) {
            // Only after a decimal point: in "100" the zeros count.
            while (out.back() == '0')
                out.pop_back();
            if (out.back() == '.') out.pop_back();
            const std::size_t point = out.find('.');
            if (point != std::string::npos) out[point] = current[mark];
        }
        return out;
    }
    // Reached when even the whole part is too long, as 99999.6, which rounds to "100000".
    return std::nullopt;
}

std::optional<double> GainTextValue(std::string_view text) {
    std::string copy(text);
    for (char& c : copy)
        if (c == ',') c = '.';
    // strtod would stop at the end of an empty text, which the check below would take as a valid
    // 0.
    if (copy.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace pidterm
