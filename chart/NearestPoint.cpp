/*
 * Both lookups start from the store's binary search for the first X not below the one asked for.
 */
#include "NearestPoint.h"

namespace pidterm {

std::optional<std::size_t> NearestPoint(const SeriesStore& store, double x) {
    if (store.Empty()) return std::nullopt;
    const std::size_t after = store.LowerBound(x);  // first X >= x
    if (after == 0) return 0;
    // Past the last point, searching again for its X finds the first of its duplicates.
    if (after == store.Size()) return store.LowerBound(store.XAt(after - 1));
    const double before = store.XAt(after - 1);
    if (x - before <= store.XAt(after) - x) return store.LowerBound(before);
    return after;
}

std::optional<double> YAtX(const SeriesStore& store, double x) {
    const std::size_t index = store.LowerBound(x);
    if (index == store.Size() || store.XAt(index) != x) return std::nullopt;
    return store.YAt(index);
}

}  // namespace pidterm
