#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pidterm {

/// The longest text a gain field takes as typed.
inline constexpr std::size_t kGainTextLength = 5;

/// `value` as a gain field's text of at most five characters, in the form of the field's
/// `current` text: a whole number where that is whole (or empty), else as many decimals as fit,
/// with its decimal mark. Nothing for a negative or not finite value, or one too large to fit.
std::optional<std::string> GainText(double value, std::string_view current);

/// The value a gain text stands for ('.' or ',' as the decimal mark); nothing when it is none.
std::optional<double> GainTextValue(std::string_view text);

}  // namespace pidterm
