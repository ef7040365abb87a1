#include "SampleTimes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pidterm {

SampleTimes::SampleTimes(double tolerance) : m_tolerance(std::max(tolerance, 0.0)) {}

void SampleTimes::Append(double seconds) {
    seconds = m_size == 0 ? seconds : std::max(seconds, m_last);
    if (m_size == 0) {
        StartRun(seconds);
        return;
    }
    const Run& run = m_runs.back();
    const double steps = static_cast<double>(m_size - run.first);
    const double offset = seconds - run.start;
    const double low = std::max(m_lowPeriod, (offset - m_tolerance) / steps);
    const double high = std::min(m_highPeriod, (offset + m_tolerance) / steps);
    if (low > high) {
        StartRun(seconds);
        return;
    }
    m_lowPeriod = low;
    m_highPeriod = high;
    // The middle of the periods that fit keeps the most room for the samples to come.
    m_runs.back().period = (low + high) / 2;
    m_last = seconds;
    ++m_size;
}

void SampleTimes::StartRun(double seconds) {
    m_runs.push_back({seconds, 0, m_size});
    m_lowPeriod = 0;  // time does not go back, so neither does a period
    m_highPeriod = std::numeric_limits<double>::infinity();
    m_last = seconds;
    ++m_size;
}

void SampleTimes::Clear() {
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_size = 0;
    m_last = 0;
}

std::size_t SampleTimes::RunOf(std::size_t index) const {
    const auto next = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                       [](std::size_t i, const Run& run) { return i < run.first; });
    return static_cast<std::size_t>(next - m_runs.begin()) - 1;
}

std::size_t SampleTimes::RunEnd(std::size_t run) const {
    return run + 1 < m_runs.size() ? m_runs[run + 1].first : m_size;
}

double SampleTimes::TimeAt(std::size_t index) const {
    return TimeIn(RunOf(index), index);
}

double SampleTimes::TimeIn(std::size_t r, std::size_t index) const {
    const Run& run = m_runs[r];
    const double time = run.start + run.period * static_cast<double>(index - run.first);
    // A run's last samples may be put up to the tolerance past the next run's start; capping them
    // there keeps times in order and moves them only closer to the times given.
    return r + 1 < m_runs.size() ? std::min(time, m_runs[r + 1].start) : time;
}

std::size_t SampleTimes::LowerBound(double seconds) const {
    // Runs end in time order (TimeAt never goes back), so the first run whose last sample is at
    // or after `seconds` holds the answer.
    std::size_t low = 0;
    std::size_t high = m_runs.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (TimeIn(mid, RunEnd(mid) - 1) < seconds) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == m_runs.size()) return m_size;
    const Run& run = m_runs[low];
    const std::size_t last = RunEnd(low) - 1;
    std::size_t index = run.first;
    if (seconds > run.start && run.period > 0) {
        const double steps = std::ceil((seconds - run.start) / run.period);
        index = steps >= static_cast<double>(last - run.first)
                    ? last
                    : run.first + static_cast<std::size_t>(steps);
    }
    // The division may round either way by a step; TimeAt is the judge.
    while (index > run.first && TimeIn(low, index - 1) >= seconds)
        --index;
    while (index < last && TimeIn(low, index) < seconds)
        ++index;
    return index;
}

std::size_t SampleTimes::SamplesBetween(double from, double to) const {
    if (!(from < to)) return 0;
    return LowerBound(to) - LowerBound(from);
}

}  // namespace pidterm
