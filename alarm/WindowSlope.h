#pragma once

#include <cstddef>
#include <deque>

namespace pidterm {

/// The least-squares slope of the values of the last few seconds: a rate that the noise of single
/// samples hardly moves. O(1) amortised per value.
class WindowSlope {
public:
    /// Keeps the values of the last `seconds` (> 0).
    explicit WindowSlope(double seconds) : m_span(seconds) {}

    /// A value at `time`, not before the previous one's.
    void Add(double time, double value);
    /// Forgets every value (sampling paused: a slope across the pause is not the oven's rate).
    void Clear();

    /// Units of value per second; 0 with fewer than two times.
    double Slope() const;
    /// From the oldest value kept to the newest.
    double Covered() const {
        return m_values.empty() ? 0 : m_values.back().time - m_values.front().time;
    }
    std::size_t Count() const { return m_values.size(); }

private:
    struct Entry {
        double time;
        double value;
    };

    void Resum();

    double m_span;
    std::deque<Entry> m_values;
    // Sums over the values kept, of times and values less those of the first value kept at the
    // last resum, so that large times lose no precision; summed afresh once as many values have
    // left as the window holds, so that rounding does not build up.
    double m_t0 = 0;
    double m_v0 = 0;
    double m_st = 0;
    double m_sv = 0;
    double m_stt = 0;
    double m_stv = 0;
    std::size_t m_left = 0;
};

}  // namespace pidterm
