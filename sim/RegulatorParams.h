#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pidterm {

/// The nine settable values of the regulator, in its own integer units. A regulator that holds
/// its gains with decimals (RegulatorLaw::gainDecimals) keeps PG, IG and DG here as their values
/// times 10^decimals: 12.5 as 125 with one decimal.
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

/// The most decimals a regulator may hold its gains with: "10000.0000" still fits the ten
/// characters of a token.
inline constexpr int kMostGainDecimals = 4;

/// One settable value: its save keyword, where it lives, and the values it accepts (for a gain,
/// as the number it stands for, whatever decimals it is held with).
struct ParamDef {
    std::string_view keyword;
    std::int32_t RegulatorParams::*member;
    std::int32_t min;
    std::int32_t max;
    bool gain = false;  ///< PG, IG or DG: held with the regulator's gain decimals
};

/// The nine values in the order GET_ALL_PARAMS answers them.
inline constexpr std::array<ParamDef, 9> kParamDefs = {{
    {"SET_T", &RegulatorParams::setPoint, 0, 250},
    {"PG", &RegulatorParams::propGain, 0, 10000, true},
    {"IG", &RegulatorParams::intlGain, 0, 10000, true},
    {"DG", &RegulatorParams::deriGain, 0, 10000, true},
    {"PL", &RegulatorParams::propLimit, 0, 65535},
    {"IL", &RegulatorParams::intlLimit, 0, 65535},
    {"DL", &RegulatorParams::deriLimit, 0, 65535},
    {"RR", &RegulatorParams::regulationRange, 0, 250},
    {"PWM_RES", &RegulatorParams::pwmResolution, 1, 65535},
}};

/// The definition whose keyword is `keyword`, or nullptr.
const ParamDef* FindParamDef(std::string_view keyword);

/// 10^decimals: what a gain held with `decimals` decimals is stored times.
std::int32_t GainUnit(int decimals);

/// `text` as a value of `def`, as RegulatorParams stores it: plain decimal digits with an optional
/// leading minus, at most ten characters, within the definition's range. A gain of a regulator
/// that holds `gainDecimals` decimals may also have a '.' between digits with one to that many
/// after it ("0.5", "10000.0"). Anything else (empty, a plus sign, blanks, a comma, an exponent,
/// more decimals than are held, out of range) is no value.
std::optional<std::int32_t> ParseParamValue(const ParamDef& def, std::string_view text,
                                            int gainDecimals = 0);

/// The stored `value` of `def` as the regulator gives it: a whole number, or a gain with exactly
/// `gainDecimals` decimals ("12.5", "50.0").
std::string ParamText(const ParamDef& def, std::int32_t value, int gainDecimals = 0);

/// A gain's stored value as the number it stands for.
double GainValue(std::int32_t stored, int gainDecimals);

/// A gain's stored value held with `to` decimals instead of `from`, the nearest where fewer.
std::int32_t RescaledGain(std::int32_t stored, int from, int to);

/// `params` with its gains held with `to` decimals instead of `from` (RescaledGain).
RegulatorParams WithGainDecimals(RegulatorParams params, int from, int to);

}  // namespace pidterm
