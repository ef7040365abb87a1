#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "qcustomplot.h"

namespace pidterm {

/// The sample positions [first, end) whose marks can show within the visible X range, where the
/// mark of position p (a marker, a set point step's riser) lies at p - 0.5.
inline std::pair<std::size_t, std::size_t> ShownPositions(const QCPRange& visible) {
    const double from = std::clamp(std::ceil(visible.lower + 0.5), 0.0, 1e18);
    const double to = std::clamp(std::floor(visible.upper + 0.5) + 1, 0.0, 1e18);
    return {static_cast<std::size_t>(from), static_cast<std::size_t>(to)};
}

}  // namespace pidterm
