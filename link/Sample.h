#pragma once

#include <cstdint>

namespace pidterm {

/// One GET answer: the measured temperature as an integer part and a fraction in units of
/// 1/T_Divisor, and the three constituents of the regulator's output.
struct Sample {
    std::int32_t T_Int = 0;
    std::int32_t T_Frac = 0;
    std::int32_t P_Part = 0;
    std::int32_t I_Part = 0;
    std::int32_t D_Part = 0;

    /// T_Int + T_Frac / divisor in double precision; the fraction is added whatever the signs.
    double Temperature(std::int64_t divisor) const {
        return static_cast<double>(T_Int) +
               static_cast<double>(T_Frac) / static_cast<double>(divisor);
    }
};

}  // namespace pidterm
