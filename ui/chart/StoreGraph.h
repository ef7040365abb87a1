#pragma once

#include <qcustomplot.h>
#include <QVector>
#include <memory>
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

    /// Every point of the series, exactly as added; or the points it shows instead.
    const SeriesStore& Store() const { return m_shown ? *m_shown : m_store; }

    /// Shows `points`, kept by someone else, instead of the series' own (a run opened from a
    /// file, drawn without a copy of its points); null shows its own again. While it shows
    /// others, AddPoint and Clear change nothing. Redraws.
    void ShowPoints(std::shared_ptr<const SeriesStore> points);

    // PlotSeries
    void AddPoint(double x, double y) override;
    void Clear() override;

protected:
    void draw(QCPPainter* painter) override;

private:
    GraphChart& m_chart;
    SeriesStore m_store;
    std::shared_ptr<const SeriesStore> m_shown;
    EnvelopeCache m_envelopeCache;
    std::vector<SeriesStore::Point> m_envelope;
    QVector<QCPGraphData> m_lineData;
};

}  // namespace pidterm
