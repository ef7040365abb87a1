#pragma once

#include <cstdint>
#include <vector>

#include "SeriesStore.h"

namespace pidterm {

/// What one LineEnvelope sweep learnt of its columns. While the view follows the points it widens
/// by one sample a tick, so each column boundary moves by a point at most: the next sweep then
/// reads only the points that changed columns instead of summing every column up again.
class EnvelopeCache {
public:
    struct Column {
        std::size_t begin = 0;
        std::size_t end = 0;
        SeriesStore::Extremes extremes;
    };

private:
    friend void LineEnvelope(const SeriesStore&, double, double, int,
                             std::vector<SeriesStore::Point>&, EnvelopeCache*);
    const SeriesStore* m_store = nullptr;
    std::uint64_t m_generation = 0;
    std::vector<Column> m_columns;
};

/// The points from which a line through every point of `store` with X in [xBegin, xEnd] draws
/// the same picture on `columns` equal pixel columns, in ascending X, replacing `out`.
///
/// A column that holds more than four points gives four: its first and last points and, at the
/// middle of their X, its least and greatest Y (a line through all of them covers no more than
/// that in one column). Where at most two points per column are visible the points themselves
/// are given. The nearest point outside the range on either side comes too, so that the line
/// runs on to the edges. Costs O(columns log N), however many points the range holds; with a
/// `cache` kept from the previous sweep of the same store, O(columns) while the view follows.
void LineEnvelope(const SeriesStore& store, double xBegin, double xEnd, int columns,
                  std::vector<SeriesStore::Point>& out, EnvelopeCache* cache = nullptr);

}  // namespace pidterm
