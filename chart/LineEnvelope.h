#pragma once

#include <vector>

#include "SeriesStore.h"

namespace pidterm {

/// The points from which a line through every point of `store` with X in [xBegin, xEnd] draws
/// the same picture on `columns` equal pixel columns, in ascending X, replacing `out`.
///
/// A column that holds more than four points gives four: its first and last points and, at the
/// middle of their X, its least and greatest Y (a line through all of them covers no more than
/// that in one column). Where at most two points per column are visible the points themselves
/// are given. The nearest point outside the range on either side comes too, so that the line
/// runs on to the edges. Costs O(columns log N), however many points the range holds.
void LineEnvelope(const SeriesStore& store, double xBegin, double xEnd, int columns,
                  std::vector<SeriesStore::Point>& out);

}  // namespace pidterm
