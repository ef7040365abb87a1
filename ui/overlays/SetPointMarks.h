#pragma once

#include <qcustomplot.h>
#include <optional>

#include "SeriesStore.h"
#include "SetPointHistory.h"

namespace pidterm {

class GraphChart;

/// The set point and the regulation range on a chart, drawn as steps from the set point history:
/// each sample's stretch of X (half a sample either side of it) shows the set point as a dashed
/// grey line and the range as a light grey band, with the values in force when it was taken. A
/// stretch without numbers shows neither. The first step reaches back to the plot's left edge,
/// the last one on to its right edge, so they show before the first sample and ahead of the
/// newest. Drawn on a layer below the series so the line of points stays on top.
///
/// Only the steps over the visible X range are drawn: O(log steps + steps shown) per redraw,
/// whatever the number of points. The bands of all steps take part in the chart's automatic Y
/// range.
class SetPointMarks final : public QCPAbstractItem {
    Q_OBJECT

public:
    static const QColor kBandColour;
    static const QColor kLineColour;

    /// Adds the steps of `history` to `chart`, which owns them; `history` must outlive them.
    SetPointMarks(GraphChart& chart, const SetPointHistory& history);

    /// From the lowest lower edge to the highest upper edge of all steps' bands; nothing when no
    /// step has numbers. O(steps).
    std::optional<SeriesStore::Extremes> Span() const;

    /// The set point and range drawn at sample `x`'s place; nothing where none is drawn.
    std::optional<SetPointReference> At(double x) const;

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    const SetPointHistory& m_history;
};

}  // namespace pidterm
