#pragma once

#include <cstddef>
#include <optional>

#include "SeriesStore.h"

namespace pidterm {

/// The index of the point of `store` whose X is nearest to `x`, the earlier one on a tie (and
/// the first of several with the same X); nothing for an empty store. O(log N).
std::optional<std::size_t> NearestPoint(const SeriesStore& store, double x);

/// The Y of the first point of `store` whose X is exactly `x`; nothing when there is none.
/// O(log N).
std::optional<double> YAtX(const SeriesStore& store, double x);

}  // namespace pidterm
