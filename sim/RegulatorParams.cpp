/*
 * Finds settings by exact keyword and turns their text into range-checked integers, ready to be
 * written to the member that the definition points at.
 */
#include "RegulatorParams.h"

namespace pidterm {

const ParamDef* FindParamDef(std::string_view keyword) {
    for (const ParamDef& def : kParamDefs) {
        if (def.keyword == keyword) {
            return &def;
        }
    }
    return nullptr;
}

std::optional<std::int32_t> ParseParamValue(const ParamDef& def, std::string_view text) {
    // Ten characters bound the value like every answer token, so the digits fit in 64 bits.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    const bool negative = text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) {
        value = -value;
    }
    // The range is checked in 64 bits before narrowing: 9999999999 passes the length test but
    // would not fit in 32 bits.
    if (value < def.min || value > def.max) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace pidterm
