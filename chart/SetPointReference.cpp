/*
 * Converts each text on its own and builds a reference only when both are whole decimal numbers
 * and the width is not negative, so a caller gets a complete pair or nothing.
 */
#include "SetPointReference.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace pidterm {

namespace {

// The whole text must be the number: from_chars alone would read "60" out of "60x" or "60 ".
std::optional<double> PlainDecimal(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    // all_of is true for an empty range, so an empty text or a lone "-" needs the separate test.
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 9223372036854775808 is one past the int64 maximum and ends
    // here.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return static_cast<double>(value);
}

}  // namespace

std::optional<SetPointReference> SetPointReference::Parse(std::string_view setPoint,
                                                          std::string_view range) {
    const std::optional<double> point = PlainDecimal(setPoint);
    const std::optional<double> width = PlainDecimal(range);
    if (!point || !width || *width < 0) return std::nullopt;
    return SetPointReference{*point, *width};
}

}  // namespace pidterm
