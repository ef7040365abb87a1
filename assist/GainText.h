#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pidterm {

/// The longest text a gain field takes as typed.
inline constexpr std::size_t kGainTextLength = 5;

/// The decimals `text` shows after its decimal mark ('.' or ','); 0 where it has none.
int GainTextDecimals(std::string_view text);

/// `value` as a gain field's text of at most five characters, in the form of the field's
/// `current` text: a whole number where that is whole (or empty), else rounded to the decimals
/// it shows (fewer where five characters do not hold them, trailing zeros dropped), with its
/// decimal mark. Never more decimals than the field shows: a regulator that holds one refuses
/// two. Nothing for a negative or not finite value, or one too large to fit. Whatever the locale.
std::optional<std::string> GainText(double value, std::string_view current);

/// The value a gain text stands for: digits with an optional '-' before them and a '.' or ','
/// as the decimal mark; nothing for anything else (blanks, a '+', an exponent). Whatever the
/// locale.
std::optional<double> GainTextValue(std::string_view text);

}  // namespace pidterm
