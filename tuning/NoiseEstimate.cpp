/*
 * Feeds absolute second differences into a time window and scales their mean to a standard
 * deviation.
 */
#include "NoiseEstimate.h"

#include <cmath>
#include <numbers>

namespace pidterm {

namespace {

// Fewer second differences say little about the noise.
constexpr std::size_t kLeast = 5;

}  // namespace

void NoiseEstimate::Add(double time, double value) {
    // After a pause two new samples must be held before the next difference.
    if (m_held > 0 && time - m_times[0] > m_gap) m_held = 0;  // a pause: start afresh
    if (m_held == 2) {
        // Values 20, 21, 23 give 23 - 42 + 20 = 1.
        const double second = value - 2 * m_values[0] + m_values[1];
        m_absolute.Add(time, std::abs(second));
    }
    // The older slot is filled first, before the newest sample overwrites its source.
    m_times[1] = m_times[0];
    m_values[1] = m_values[0];
    m_times[0] = time;
    m_values[0] = value;
    if (m_held < 2) ++m_held;
}

double NoiseEstimate::Deviation() const {
    if (m_absolute.Empty()) return 0;
    const TimeWindowStats::Figures figures = m_absolute.Get();
    if (figures.count < kLeast) return 0;
    return figures.mean / std::sqrt(12 / std::numbers::pi);
}

}  // namespace pidterm
