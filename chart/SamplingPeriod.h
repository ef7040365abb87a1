#pragma once

#include <chrono>

namespace pidterm {

/// The time between two samples: Timer1's interval, and so what a sample's number means in
/// seconds wherever the graphs show or export time. A whole number of tenths of a second, which
/// the export's one decimal shows exactly.
inline constexpr std::chrono::milliseconds kSamplingPeriod{200};

static_assert(kSamplingPeriod.count() > 0 && kSamplingPeriod.count() % 100 == 0,
              "a sample's time must be a whole number of tenths of a second");

}  // namespace pidterm
