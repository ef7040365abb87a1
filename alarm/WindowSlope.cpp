/*
 * Keeps running least-squares sums over a sliding window, adding each new value's terms and
 * subtracting those of values that leave, so that the slope needs no pass over the window.
 */
#include "WindowSlope.h"

namespace pidterm {

void WindowSlope::Add(double time, double value) {
    if (m_values.empty()) {
        m_t0 = time;
        m_v0 = value;
    }
    m_values.push_back({time, value});
    const double t = time - m_t0;
    const double v = value - m_v0;
    m_st += t;
    m_sv += v;
    m_stt += t * t;
    m_stv += t * v;
    // A value exactly the span old stays, and so does the newest, so the window never empties
    // here.
    while (m_values.front().time < time - m_span) {
        const double ot = m_values.front().time - m_t0;
        const double ov = m_values.front().value - m_v0;
        m_st -= ot;
        m_sv -= ov;
        m_stt -= ot * ot;
        m_stv -= ot * ov;
        m_values.pop_front();
        ++m_left;
    }
    if (m_left >= m_values.size()) Resum();
}

void WindowSlope::Clear() {
    m_values.clear();
    m_st = m_sv = m_stt = m_stv = 0;
    m_left = 0;
}

// Needs a value in the window; Add has just pushed one.
void WindowSlope::Resum() {
    m_t0 = m_values.front().time;
    m_v0 = m_values.front().value;
    m_st = m_sv = m_stt = m_stv = 0;
    for (const Entry& e : m_values) {
        const double t = e.time - m_t0;
        const double v = e.value - m_v0;
        m_st += t;
        m_sv += v;
        m_stt += t * t;
        m_stv += t * v;
    }
    m_left = 0;
}

double WindowSlope::Slope() const {
    const double n = static_cast<double>(m_values.size());
    const double denominator = n * m_stt - m_st * m_st;
    // Equal times make the denominator 0. For 20, 22, 24 at 0, 1, 2 s: (3 * 10 - 3 * 6) / (3 * 5 -
    // 3 * 3) = 2.
    if (m_values.size() < 2 || denominator <= 0) return 0;
    return (n * m_stv - m_st * m_sv) / denominator;
}

}  // namespace pidterm
