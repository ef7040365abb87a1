/*
 * Keeps the first and last upward crossing until the signal has clearly passed, then averages
 * them.
 */
#include "LevelCrossing.h"

#include <algorithm>

namespace pidterm {

void LevelCrossing::Observe(double fromTime, double fromValue, double time, double value) {
    if (m_passed) return;
    if (fromValue < m_level && value >= m_level) {
        const double crossing =
            fromTime + (m_level - fromValue) / (value - fromValue) * (time - fromTime);
        if (!m_first) m_first = crossing;
        m_last = crossing;
        m_span = std::max(m_span, time - fromTime);
    }
    // Tested after the crossing is stored, so one jump over both level and margin still counts.
    m_passed = m_first && value >= m_level + m_margin;
}

std::optional<double> LevelCrossing::Time() const {
    if (!m_first) return std::nullopt;
    return (*m_first + m_last) / 2;
}

}  // namespace pidterm
