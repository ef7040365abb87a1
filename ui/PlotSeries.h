#pragma once

namespace pidterm {

/// What sampling needs of a line series. Every point is labelled with its X as an unsigned
/// decimal and drawn in the series' colour, so neither is passed.
class PlotSeries {
public:
    virtual ~PlotSeries() = default;

    /// Adds a point at its place in ascending X (after the points with the same X).
    virtual void AddPoint(double x, double y) = 0;

    /// Removes every point.
    virtual void Clear() = 0;
};

}  // namespace pidterm
