/*
 * Finds the reference texts in force at a sample position by binary search, and frees or totals
 * the memory of the series.
 */
#include "Recording.h"

#include <algorithm>

namespace pidterm {

Recording::Recording() = default;
Recording::~Recording() = default;

const Recording::Reference* Recording::ReferenceAt(std::size_t position) const {
    // Needs ascending positions: with references at 0 and 50, sample 49 gets the first and 50 the
    // second.
    const auto after =
        std::upper_bound(m_references.begin(), m_references.end(), position,
                         [](std::size_t p, const Reference& r) { return p < r.position; });
    return after == m_references.begin() ? nullptr : &*(after - 1);
}

// Size() stays right afterwards, since it counts the temperature points.
void Recording::KeepTemperatureOnly() {
    m_seconds.Clear();
    m_proportional.Clear();
    m_integral.Clear();
    m_differential.Clear();
}

std::size_t Recording::MemoryBytes() const {
    return m_seconds.MemoryBytes() + m_temperature.MemoryBytes() + m_proportional.MemoryBytes() +
           m_integral.MemoryBytes() + m_differential.MemoryBytes();
}

}  // namespace pidterm
