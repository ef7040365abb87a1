#include "GainText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pidterm {

// to_chars and from_chars, not printf and strtod: those follow the C locale, which the window's
// application sets from the environment, and under a decimal comma "12.5" read as 12 and 12.5
// was written "12,5" whatever the field's own mark.

int GainTextDecimals(std::string_view text) {
    const std::size_t mark = text.find_first_of(".,");
    return mark == std::string_view::npos ? 0 : static_cast<int>(text.size() - mark - 1);
}

std::optional<std::string> GainText(double value, std::string_view current) {
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    if (value == 0) value = 0;  // no "-0"
    const std::size_t mark = current.find_first_of(".,");
    // As many decimals as the field's text shows, fewer where five characters do not hold them:
    // a regulator that holds decimals takes fewer than it holds, and refuses more.
    for (int decimals = std::min(GainTextDecimals(current), 4); decimals >= 0; --decimals) {
        char text[64];
        const auto [end, error] =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        if (error != std::errc{}) return std::nullopt;
        std::string out(text, end);
        if (out.size() > kGainTextLength) continue;
        if (decimals > 0) {
            while (out.back() == '0')
                out.pop_back();
            if (out.back() == '.') out.pop_back();
            const std::size_t point = out.find('.');
            if (point != std::string::npos) out[point] = current[mark];
        }
        return out;
    }
    return std::nullopt;
}

std::optional<double> GainTextValue(std::string_view text) {
    std::string copy(text);
    std::replace(copy.begin(), copy.end(), ',', '.');
    double value = 0;
    const char* end = copy.data() + copy.size();
    const auto [stop, error] = std::from_chars(copy.data(), end, value, std::chars_format::fixed);
    if (copy.empty() || error != std::errc{} || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace pidterm
