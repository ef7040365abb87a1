#pragma once

#include <cstddef>
#include <vector>

namespace pidterm {

/// The real time of every sample, in seconds on the caller's clock, kept as runs of evenly spaced
/// samples instead of a number per sample.
///
/// Sampling ticks every 200 ms, so most samples lie on a straight line of time over their index.
/// A run holds its first sample's exact time, its first index and one period; a sample joins the
/// open run while one period still puts every sample of the run, this one included, within the
/// tolerance of its given time, and starts a new run otherwise (a pause, a late tick). Whether a
/// period exists for them all is kept as the interval of periods that do, which each sample only
/// narrows, so appending is O(1). A run costs 24 bytes, however many samples it covers.
class SampleTimes {
public:
    /// A tenth of the 200 ms tick: jitter of the timer stays inside one run, a pause does not.
    static constexpr double kDefaultTolerance = 0.02;

    /// `tolerance`: how far (seconds, >= 0) a kept time may be from the time given.
    explicit SampleTimes(double tolerance = kDefaultTolerance);

    /// Adds the time of sample Size(). Times never go back: one earlier than the previous sample's
    /// is taken as that sample's time.
    void Append(double seconds);

    /// Forgets every sample (the graphs were cleared; sample numbers start at 0 again).
    void Clear();

    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    /// The time of sample `index` (< Size()), within the tolerance of the time it was given with.
    /// Never less than an earlier sample's. O(log runs).
    double TimeAt(std::size_t index) const;

    /// The first sample whose time (as TimeAt gives it) is at least `seconds`; Size() when none is.
    /// O(log runs).
    std::size_t LowerBound(double seconds) const;

    /// How many samples have a time in [from, to). O(log runs).
    std::size_t SamplesBetween(double from, double to) const;

    std::size_t RunCount() const { return m_runs.size(); }
    /// Whether sample `index` (< Size()) begins a run: its time and those after it do not depend
    /// on the samples before it. O(log runs).
    bool StartsRun(std::size_t index) const { return m_runs[RunOf(index)].first == index; }
    /// Bytes held for the runs.
    std::size_t MemoryBytes() const { return m_runs.capacity() * sizeof(Run); }

private:
    struct Run {
        double start;       // the exact time of its first sample
        double period;      // seconds from one sample to the next
        std::size_t first;  // its first sample; it ends where the next run begins
    };

    void StartRun(double seconds);
    std::size_t RunOf(std::size_t index) const;
    double TimeIn(std::size_t run, std::size_t index) const;
    std::size_t RunEnd(std::size_t run) const;

    double m_tolerance;
    std::vector<Run> m_runs;
    std::size_t m_size = 0;
    double m_last = 0;
    // The periods that keep every sample of the open run within the tolerance.
    double m_lowPeriod = 0;
    double m_highPeriod = 0;
};

}  // namespace pidterm
