/*
 * Keeps a prefix sum at each block boundary, so a range sum is the difference of two prefixes plus
 * the loose points after them. Follow must run before Sum sees new points.
 */
#include "SeriesSums.h"

namespace pidterm {

void SeriesSums::Follow(const SeriesStore& store) {
    if (store.Generation() != m_generation || store.Size() < m_size) {
        m_prefix.assign(1, 0.0);
        m_size = 0;
        m_sum = 0;
        m_generation = store.Generation();
    }
    for (; m_size < store.Size(); ++m_size) {
        m_sum += store.YAt(m_size);
        // Point 63 completes the first block: 64 & 63 is 0, so m_prefix[1] is stored.
        if (((m_size + 1) & (kBlockSize - 1)) == 0) m_prefix.push_back(m_sum);
    }
}

double SeriesSums::SumBefore(const SeriesStore& store, std::size_t end) const {
    // For end = 130 this is block 2: m_prefix[2] covers points 0 to 127, and 128 and 129 are read.
    const std::size_t block = end >> kBlockBits;
    double sum = 0;
    for (std::size_t i = block << kBlockBits; i < end; ++i)
        sum += store.YAt(i);
    return m_prefix[block] + sum;
}

double SeriesSums::Sum(const SeriesStore& store, std::size_t begin, std::size_t end) const {
    if (begin >= end) return 0;
    // Within one block the points are simply added: no difference of two large sums.
    if ((begin >> kBlockBits) == ((end - 1) >> kBlockBits)) {
        double sum = 0;
        for (std::size_t i = begin; i < end; ++i)
            sum += store.YAt(i);
        return sum;
    }
    return SumBefore(store, end) - SumBefore(store, begin);
}

}  // namespace pidterm
