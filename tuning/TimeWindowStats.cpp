/*
 * Keeps running figures over a sliding time window. Each Add enters the value into two sums and
 * two ordered queues, then drops what has aged out, so Get reads its figures without walking the
 * window.
 */
#include "TimeWindowStats.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

void TimeWindowStats::Add(double time, double value) {
    if (m_values.empty()) m_shift = value;
    m_values.push_back({time, value});
    const double d = value - m_shift;
    m_sum += d;
    m_squares += d * d;
    // An older value that is not smaller leaves first, so it can never be the minimum again: 5, 3,
    // 4 leaves 3, 4, with the minimum in front.
    while (!m_minima.empty() && m_minima.back().value >= value)
        m_minima.pop_back();
    m_minima.push_back({time, value});
    while (!m_maxima.empty() && m_maxima.back().value <= value)
        m_maxima.pop_back();
    m_maxima.push_back({time, value});
    DropOld(time);
}

void TimeWindowStats::DropOld(double now) {
    const double oldest = now - m_span;
    // Needs no empty check: the entry just added has time `now`, which is never older than
    // `oldest`.
    while (m_values.front().time < oldest) {
        const double d = m_values.front().value - m_shift;
        m_sum -= d;
        m_squares -= d * d;
        m_values.pop_front();
        ++m_leftSinceResum;
    }
    while (m_minima.front().time < oldest)
        m_minima.pop_front();
    while (m_maxima.front().time < oldest)
        m_maxima.pop_front();
    if (m_leftSinceResum >= m_values.size()) Resum();
}

void TimeWindowStats::Resum() {
    m_shift = m_values.front().value;
    m_sum = 0;
    m_squares = 0;
    for (const Entry& entry : m_values) {
        const double d = entry.value - m_shift;
        m_sum += d;
        m_squares += d * d;
    }
    m_leftSinceResum = 0;
}

TimeWindowStats::Figures TimeWindowStats::Get() const {
    const double n = static_cast<double>(m_values.size());
    const double meanShifted = m_sum / n;
    // Rounding can push the difference just below zero, and the square root would then be NaN.
    const double variance = std::max(0.0, m_squares / n - meanShifted * meanShifted);
    return {meanShifted + m_shift,
            std::sqrt(variance),
            m_minima.front().value,
            m_maxima.front().value,
            m_values.back().time - m_values.front().time,
            m_values.size()};
}

}  // namespace pidterm
