#include "RegulatorParams.h"

#include <cmath>
#include <cstdlib>

namespace pidterm {

namespace {

int DecimalsOf(const ParamDef& def, int gainDecimals) {
    return def.gain ? gainDecimals : 0;
}

// Digits as a number; nothing when empty or not all digits. At most ten of them fit 64 bits
// many times over.
std::optional<std::int64_t> Digits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

const ParamDef* FindParamDef(std::string_view keyword) {
    for (const ParamDef& def : kParamDefs) {
        if (def.keyword == keyword) {
            return &def;
        }
    }
    return nullptr;
}

std::int32_t GainUnit(int decimals) {
    std::int32_t unit = 1;
    for (int d = 0; d < decimals; ++d)
        unit *= 10;
    return unit;
}

std::optional<std::int32_t> ParseParamValue(const ParamDef& def, std::string_view text,
                                            int gainDecimals) {
    // Ten characters bound the value like every answer token.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    const int decimals = DecimalsOf(def, gainDecimals);
    const bool negative = text.front() == '-';
    const std::string_view number = negative ? text.substr(1) : text;
    const std::size_t mark = number.find('.');
    // A regulator that holds no decimals takes no mark at all; one that does, at most as many
    // decimals as it holds: it would otherwise have to round what the operator typed.
    const std::string_view fraction =
        mark == std::string_view::npos ? std::string_view() : number.substr(mark + 1);
    if (mark != std::string_view::npos &&
        (decimals == 0 || fraction.empty() || fraction.size() > static_cast<std::size_t>(decimals)))
        return std::nullopt;
    const auto whole = Digits(number.substr(0, mark));
    const auto part = fraction.empty() ? std::optional<std::int64_t>(0) : Digits(fraction);
    if (!whole || !part) {
        return std::nullopt;
    }
    const std::int64_t unit = GainUnit(decimals);
    std::int64_t value =
        *whole * unit + *part * GainUnit(decimals - static_cast<int>(fraction.size()));
    if (negative) {
        value = -value;
    }
    if (value < def.min * unit || value > def.max * unit) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string ParamText(const ParamDef& def, std::int32_t value, int gainDecimals) {
    const int decimals = DecimalsOf(def, gainDecimals);
    if (decimals == 0) return std::to_string(value);
    const std::int64_t unit = GainUnit(decimals);
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
    std::string fraction = std::to_string(magnitude % unit);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return (value < 0 ? "-" : "") + std::to_string(magnitude / unit) + '.' + fraction;
}

double GainValue(std::int32_t stored, int gainDecimals) {
    return static_cast<double>(stored) / GainUnit(gainDecimals);
}

std::int32_t RescaledGain(std::int32_t stored, int from, int to) {
    if (to >= from) return stored * GainUnit(to - from);
    return static_cast<std::int32_t>(
        std::lround(static_cast<double>(stored) / GainUnit(from - to)));
}

RegulatorParams WithGainDecimals(RegulatorParams params, int from, int to) {
    for (const ParamDef& def : kParamDefs)
        if (def.gain) params.*def.member = RescaledGain(params.*def.member, from, to);
    return params;
}

}  // namespace pidterm
