#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pidterm {

/// The nine settable values of the regulator, in its own integer units.
struct RegulatorParams {
    std::int32_t setPoint = 60;         ///< SET_T: whole degrees C
    std::int32_t propGain = 50;         ///< PG: PWM counts per degree of error
    std::int32_t intlGain = 2;          ///< IG: PWM counts per degree and second
    std::int32_t deriGain = 20;         ///< DG: PWM counts per degree per second
    std::int32_t propLimit = 1000;      ///< PL: |P| bound, PWM counts
    std::int32_t intlLimit = 600;       ///< IL: |I| bound, PWM counts
    std::int32_t deriLimit = 100;       ///< DL: |D| bound, PWM counts
    std::int32_t regulationRange = 10;  ///< RR: degrees either side of the set point
    std::int32_t pwmResolution = 1000;  ///< PWM_RES: counts of a full PWM period

    bool operator==(const RegulatorParams&) const = default;
};

/// The number of fractional bits of every temperature the regulator reports.
inline constexpr std::int32_t kTFracBits = 4;

/// One settable value: its save keyword, where it lives, and the values it accepts.
struct ParamDef {
    std::string_view keyword;
    std::int32_t RegulatorParams::*member;
    std::int32_t min;
    std::int32_t max;
};

/// The nine values in the order GET_ALL_PARAMS answers them.
inline constexpr std::array<ParamDef, 9> kParamDefs = {{
    {"SET_T", &RegulatorParams::setPoint, 0, 250},
    {"PG", &RegulatorParams::propGain, 0, 10000},
    {"IG", &RegulatorParams::intlGain, 0, 10000},
    {"DG", &RegulatorParams::deriGain, 0, 10000},
    {"PL", &RegulatorParams::propLimit, 0, 65535},
    {"IL", &RegulatorParams::intlLimit, 0, 65535},
    {"DL", &RegulatorParams::deriLimit, 0, 65535},
    {"RR", &RegulatorParams::regulationRange, 0, 250},
    {"PWM_RES", &RegulatorParams::pwmResolution, 1, 65535},
}};

/// The definition whose keyword is `keyword`, or nullptr.
const ParamDef* FindParamDef(std::string_view keyword);

/// `text` as a value of `def`: plain decimal digits with an optional leading minus, at most
/// ten characters, within the definition's range. Anything else (empty, a plus sign, blanks, other
/// characters, out of range) is no value.
std::optional<std::int32_t> ParseParamValue(const ParamDef& def, std::string_view text);

}  // namespace pidterm
