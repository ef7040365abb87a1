#pragma once

#include <string>

namespace pidterm {

/// `value` with `decimals` digits after a '.', whatever the process's locale (a Qt program runs
/// with the user's, and these texts go to the clipboard and into files). "-0.00" is written
/// "0.00".
std::string FixedText(double value, int decimals);

/// As FixedText, with a '+' before a positive value: for steps and differences.
std::string SignedFixedText(double value, int decimals);

/// A length of time for a person: "14 s", "2 min 14 s", "1 h 5 min", rounded to whole seconds
/// (minutes from an hour on); "< 1 s" below half a second.
std::string DurationText(double seconds);

}  // namespace pidterm
