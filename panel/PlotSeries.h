#pragma once

namespace pidterm {

/// What sampling needs of a line series. A point is its X and Y only: the series draws every
/// point in its own colour, and the sample number a point would be labelled with is its X, so
/// neither a label nor a colour is passed.
class PlotSeries {
public:
    virtual ~PlotSeries() = default;

    /// Adds a point at its place in ascending X (after the points with the same X).
    virtual void AddPoint(double x, double y) = 0;

    /// Removes every point.
    virtual void Clear() = 0;
};

}  // namespace pidterm
