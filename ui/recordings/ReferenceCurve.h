#pragma once

#include <QString>
#include <memory>

#include "SeriesStore.h"

namespace pidterm {

class GraphChart;
class StoreGraph;
class TimelineMarks;

/// A run to compare with, drawn under a chart's series as a light grey line: its first point at
/// X = 0, as the chart's own run starts, so a new run is drawn against it from its start. It is
/// not one of the chart's series: it is neither exported nor read out, and the series and their
/// points are never touched. Its values beside the series' points widen the automatic Y range.
class ReferenceCurve {
public:
    /// Adds the (hidden) line to `chart`, which owns it and must outlive this object.
    explicit ReferenceCurve(GraphChart& chart);
    ~ReferenceCurve();
    ReferenceCurve(const ReferenceCurve&) = delete;
    ReferenceCurve& operator=(const ReferenceCurve&) = delete;

    /// Draws `points` (X from 0), named `name`, in place of any shown before; kept alive as long
    /// as they are shown.
    void Show(std::shared_ptr<const SeriesStore> points, const QString& name);
    /// Takes the line away and lets its points go.
    void Remove();
    /// Where the line starts is marked on `marks` (owned by the chart) while it is shown.
    void SetStartMarks(TimelineMarks* marks);

    bool Shown() const { return m_points != nullptr; }
    /// What Show named it; empty when none is shown.
    const QString& Name() const { return m_name; }
    const StoreGraph& Graph() const { return *m_graph; }

private:
    GraphChart& m_chart;
    StoreGraph* m_graph;
    std::shared_ptr<const SeriesStore> m_points;
    QString m_name;
    TimelineMarks* m_marks = nullptr;
};

}  // namespace pidterm
