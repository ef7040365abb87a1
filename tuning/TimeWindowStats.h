#pragma once

#include <cstddef>
#include <deque>

namespace pidterm {

/// The mean, standard deviation, least and greatest of the values of the last few seconds,
/// kept as values arrive: O(1) amortised per value, whatever the window holds.
class TimeWindowStats {
public:
    struct Figures {
        double mean = 0;
        double deviation = 0;  // standard deviation of the values in the window
        double min = 0;
        double max = 0;
        double seconds = 0;  // from the window's first value to its last
        std::size_t count = 0;
    };

    /// Keeps the values of the last `seconds` (> 0): those whose time is at least the newest
    /// time minus `seconds`.
    explicit TimeWindowStats(double seconds) : m_span(seconds) {}

    /// A value at `time`, not before the previous one's.
    void Add(double time, double value);

    bool Empty() const { return m_values.empty(); }
    /// Not for an empty window.
    Figures Get() const;

private:
    struct Entry {
        double time;
        double value;
    };

    void DropOld(double now);
    void Resum();

    double m_span;
    std::deque<Entry> m_values;
    // Ascending minima and descending maxima of the window's suffixes.
    std::deque<Entry> m_minima;
    std::deque<Entry> m_maxima;
    // Sums of the values less the first value kept (the shift keeps the square sum exact enough
    // for a spread of hundredths at 1000 degrees), summed afresh once as many values have left
    // as the window holds, so that rounding does not build up over a long steady state.
    double m_shift = 0;
    double m_sum = 0;
    double m_squares = 0;
    std::size_t m_leftSinceResum = 0;
};

}  // namespace pidterm
