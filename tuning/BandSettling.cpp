/*
 * Finds when a series of samples enters a band around its target and whether it has stayed long
 * enough to count as settled. Start takes the first sample, and each Add compares the next with
 * the one before, so times must ascend. A sample outside the band clears both entry and settling;
 * an interval longer than the allowed gap adds no held time.
 */
#include "BandSettling.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

void BandSettling::Start(double time, double value, double target, double band) {
    m_target = target;
    m_band = band;
    m_prevTime = time;
    m_prevValue = value;
    m_inside = std::abs(value - target) <= band;
    m_settled = false;
    m_entry.reset();
    if (m_inside) m_entry = time;
    m_held = 0;
    m_unsampled = 0;
}

void BandSettling::Add(double time, double value) {
    const double interval = time - m_prevTime;
    const bool sampled = interval <= m_gap;
    if (!sampled && !m_settled) m_unsampled = std::max(m_unsampled, interval);
    m_inside = std::abs(value - m_target) <= m_band;
    if (!m_inside) {
        m_entry.reset();
        m_settled = false;
    } else if (!m_entry) {
        // Came in between the previous sample and this one: where the line between them meets
        // the band's edge on the previous sample's side.
        const double edge = m_prevValue > m_target ? m_target + m_band : m_target - m_band;
        // With target 100 and band 2, going from 95 at time 10 to 99 at time 12 meets the edge 98
        // at share 0.75, so the entry is 11.5. Equal values would divide by zero and take share 1.
        const double share =
            value == m_prevValue ? 1 : (edge - m_prevValue) / (value - m_prevValue);
        m_entry = m_prevTime + std::clamp(share, 0.0, 1.0) * interval;
        m_held = sampled ? time - *m_entry : 0;
    } else if (sampled) {
        m_held += interval;
    }
    if (m_inside && !m_settled && m_held >= m_hold) m_settled = true;
    m_prevTime = time;
    m_prevValue = value;
}

}  // namespace pidterm
