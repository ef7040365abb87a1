/*
 * Thins the visible part of a series so that drawing cost follows the width in pixels. The sweep
 * turns column edges into index ranges, takes each range's extremes from the previous sweep where
 * Shifted can prove them and otherwise from the store, and passes them to AppendColumn. Each
 * column's result overwrites its cache entry for the next sweep.
 */
#include "LineEnvelope.h"

#include <algorithm>
#include <optional>

namespace pidterm {

namespace {

using Column = EnvelopeCache::Column;

// How far a column boundary may have moved for the column to be updated rather than recomputed.
constexpr std::size_t kMaxShift = 8;

// The extremes of [begin, end) from those of `old`, a column whose boundaries were at most
// kMaxShift points behind; nothing when a point leaving it could have been an extreme.
std::optional<SeriesStore::Extremes> Shifted(const SeriesStore& store, const Column& old,
                                             std::size_t begin, std::size_t end) {
    // A fresh or empty column has end 0, so the last test always sends it to recomputation.
    if (begin < old.begin || end < old.end || begin >= old.end) return std::nullopt;
    if (begin - old.begin > kMaxShift || end - old.end > kMaxShift) return std::nullopt;
    SeriesStore::Extremes extremes = old.extremes;
    for (std::size_t i = old.begin; i < begin; ++i) {
        const double y = store.YAt(i);
        // With extremes 2 and 9, a leaving 5 changes nothing, but a leaving 9 may have been the
        // only one.
        if (y <= extremes.min || y >= extremes.max) return std::nullopt;
    }
    for (std::size_t i = old.end; i < end; ++i) {
        const double y = store.YAt(i);
        extremes = {std::min(extremes.min, y), std::max(extremes.max, y)};
    }
    return extremes;
}

void AppendColumn(const SeriesStore& store, const Column& column,
                  std::vector<SeriesStore::Point>& out) {
    // Up to four points cost no more than the summary would, and keep their own X.
    if (column.end - column.begin <= 4) {
        for (std::size_t i = column.begin; i < column.end; ++i)
            out.push_back(store.At(i));
        return;
    }
    const SeriesStore::Point first = store.At(column.begin);
    const SeriesStore::Point last = store.At(column.end - 1);
    const double middle = first.x + (last.x - first.x) / 2;
    out.push_back(first);
    out.push_back({middle, column.extremes.min});
    out.push_back({middle, column.extremes.max});
    out.push_back(last);
}

}  // namespace

void LineEnvelope(const SeriesStore& store, double xBegin, double xEnd, int columns,
                  std::vector<SeriesStore::Point>& out, EnvelopeCache* cache) {
    out.clear();
    EnvelopeCache unused;
    EnvelopeCache& known = cache != nullptr ? *cache : unused;
    // Appending leaves the generation alone, as earlier indices and values stay valid; clearing,
    // which an out-of-order insert also does, raises it and voids the cached ranges.
    if (known.m_store != &store || known.m_generation != store.Generation() ||
        known.m_columns.size() != static_cast<std::size_t>(std::max(columns, 0))) {
        known.m_store = &store;
        known.m_generation = store.Generation();
        known.m_columns.assign(static_cast<std::size_t>(std::max(columns, 0)), Column{});
    }
    // The negated comparison also turns away a NaN bound.
    if (store.Empty() || columns <= 0 || !(xBegin <= xEnd)) return;
    const std::size_t begin = store.LowerBound(xBegin);
    const std::size_t end = store.UpperBound(xEnd);
    if (begin > 0) out.push_back(store.At(begin - 1));
    if (end - begin <= 2 * static_cast<std::size_t>(columns)) {
        for (std::size_t i = begin; i < end; ++i)
            out.push_back(store.At(i));
    } else {
        const double width = (xEnd - xBegin) / columns;
        std::size_t columnBegin = begin;
        for (int c = 1; c <= columns; ++c) {
            // The last column takes end itself, because a lower bound would leave out a point
            // lying exactly on xEnd. A point on an inner edge goes to the column on its right.
            const std::size_t columnEnd =
                c == columns ? end
                             : std::clamp(store.LowerBound(xBegin + c * width), columnBegin, end);
            Column& column = known.m_columns[static_cast<std::size_t>(c - 1)];
            if (columnEnd > columnBegin) {
                const auto shifted = Shifted(store, column, columnBegin, columnEnd);
                column = {columnBegin, columnEnd,
                          shifted ? *shifted : store.RangeExtremes(columnBegin, columnEnd)};
                AppendColumn(store, column, out);
            } else {
                column = {};
            }
            columnBegin = columnEnd;
        }
    }
    if (end < store.Size()) out.push_back(store.At(end));
}

}  // namespace pidterm
