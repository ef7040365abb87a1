#pragma once

#include <optional>

#include "SetPointReference.h"

class QCPItemRect;
class QCPItemStraightLine;

namespace pidterm {

class GraphChart;

/// The set point and the regulation range on a chart: a dashed grey line across the plot at the
/// set point, and a light grey band from set point − range to set point + range, both on a layer
/// below the series so the line of points stays on top. The band and the line take part in the
/// chart's automatic Y range. Both start hidden.
class SetPointMarks {
public:
    /// Adds the line and the band to `chart`, which owns them and must outlive this object.
    explicit SetPointMarks(GraphChart& chart);
    SetPointMarks(const SetPointMarks&) = delete;
    SetPointMarks& operator=(const SetPointMarks&) = delete;

    /// Moves the line and the band to `reference` and shows them, or hides them for nothing.
    void Show(const std::optional<SetPointReference>& reference);

    const QCPItemStraightLine& Line() const { return *m_line; }
    const QCPItemRect& Band() const { return *m_band; }

private:
    GraphChart& m_chart;
    QCPItemStraightLine* m_line;
    QCPItemRect* m_band;
};

}  // namespace pidterm
