#pragma once

#include "TimeWindowStats.h"

namespace pidterm {

/// How far a signal's samples scatter around its course, read from the samples themselves.
///
/// Each sample's second difference, x[i] - 2 x[i-1] + x[i-2], cancels the course wherever it is
/// close to a straight line over three samples (a rise, a slow drift, a steady state) and keeps
/// the noise: for independent noise of standard deviation s its mean absolute value is
/// s * sqrt(12 / pi), 1.95 s. The estimate is the mean absolute second difference of the last
/// `window` seconds over that factor. A difference that spans a pause in sampling (two samples
/// more than `gap` apart) tells nothing about the noise and is left out. O(1) amortised.
class NoiseEstimate {
public:
    NoiseEstimate(double window, double gap) : m_gap(gap), m_absolute(window) {}

    /// The next sample, at `time` (not before the previous one's).
    void Add(double time, double value);

    /// The noise's standard deviation; 0 until a few differences have come.
    double Deviation() const;

    /// The half width that holds nearly all the noise: three standard deviations.
    double HalfWidth() const { return 3 * Deviation(); }

private:
    double m_gap;
    TimeWindowStats m_absolute;  // |second difference|, stamped with the newest sample's time
    int m_held = 0;              // samples held below, 0 to 2
    double m_times[2] = {};      // the previous sample, then the one before
    double m_values[2] = {};
};

}  // namespace pidterm
