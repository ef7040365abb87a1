#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SampleTimes.h"
#include "SeriesStore.h"
#include "SeriesSums.h"

namespace pidterm {

/// One series to measure between the cursors: its store, the sums kept beside it (following the
/// store; without them the mean reads every point between the cursors), and the name to show.
struct CursorSeries {
    std::string_view name;
    const SeriesStore* store = nullptr;
    const SeriesSums* sums = nullptr;
};

/// What lies between cursors A and B, both ends included.
struct CursorStats {
    struct Series {
        std::string name;
        double atA = 0;
        double atB = 0;
        double difference = 0;  // at B - at A
        /// The difference per minute of real time from A to B; nothing when no time passed.
        std::optional<double> slopePerMinute;
        double min = 0;
        double max = 0;
        double mean = 0;
    };

    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t samples = 0;  // |B - A| + 1
    /// Real seconds from A to B (negative when B lies before A); nothing when the sample times do
    /// not reach both.
    std::optional<double> seconds;
    std::vector<Series> series;
};

/// The figures between samples `a` and `b` (in either order), each below every store's size.
/// O(log N) per series with sums: the extremes come from the store's pyramid, the mean from the
/// sums.
CursorStats MeasureBetweenCursors(std::size_t a, std::size_t b, const SampleTimes& times,
                                  std::span<const CursorSeries> series);

/// The figures as text for the clipboard: a line on the range, then a tab-separated table with a
/// header row and one row per series, numbers with '.' in any locale.
std::string CursorStatsText(const CursorStats& stats);

}  // namespace pidterm
