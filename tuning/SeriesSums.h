#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SeriesStore.h"

namespace pidterm {

/// Running sums of a series store's values at every 64th point, kept beside the store, so that
/// the sum (and so the mean) of any index range takes two look-ups and at most 126 points read,
/// however long the range. It costs 8 bytes per 64 points (0.125 bytes a point, up to twice that
/// with the vector's room to grow), which keeps a series within its 10 bytes a point.
class SeriesSums {
public:
    /// Catches up with `store`: the points appended since the last call are added; a store that
    /// was cleared or rebuilt since (its Generation changed) is summed afresh.
    void Follow(const SeriesStore& store);

    /// The sum of the values of points [begin, end) of `store`, the store last followed, with
    /// end <= the size it had then.
    double Sum(const SeriesStore& store, std::size_t begin, std::size_t end) const;

    /// How many of the store's points have been taken in.
    std::size_t Size() const { return m_size; }

    /// Bytes held for the sums.
    std::size_t MemoryBytes() const { return m_prefix.capacity() * sizeof(double); }

private:
    static constexpr std::size_t kBlockBits = 6;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    double SumBefore(const SeriesStore& store, std::size_t end) const;

    // m_prefix[k]: the sum of points [0, k * kBlockSize).
    std::vector<double> m_prefix{0.0};
    std::size_t m_size = 0;
    double m_sum = 0;
    std::uint64_t m_generation = 0;
};

}  // namespace pidterm
