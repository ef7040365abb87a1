#pragma once

#include <qcustomplot.h>
#include <QVector>
#include <vector>

#include "LineEnvelope.h"
#include "PlotSeries.h"
#include "SeriesStore.h"

namespace pidterm {

class GraphChart;

/// A line series of a GraphChart whose points live in a SeriesStore. Each redraw hands the graph
/// only the column envelope of the visible range, which draws the same picture as every point
/// at a cost that does not grow with their number.
class StoreGraph final : public QCPGraph, public PlotSeries {
public:
    /// Adds the series to `chart`, which owns it; drawn as a plain line of `colour`.
    StoreGraph(GraphChart& chart, const QString& title, const QColor& colour);

    /// Every point of the series, exactly as added.
    const SeriesStore& Store() const { return m_store; }

    // PlotSeries
    void AddPoint(double x, double y) override;
    void Clear() override;

protected:
    void draw(QCPPainter* painter) override;

private:
    GraphChart& m_chart;
    SeriesStore m_store;
    EnvelopeCache m_envelopeCache;
    std::vector<SeriesStore::Point> m_envelope;
    QVector<QCPGraphData> m_lineData;
};

}  // namespace pidterm
