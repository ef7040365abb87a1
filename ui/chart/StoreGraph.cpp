#include "StoreGraph.h"

#include <algorithm>
#include <cmath>

#include "GraphChart.h"
#include "LineEnvelope.h"

namespace pidterm {

StoreGraph::StoreGraph(GraphChart& chart, const QString& title, const QColor& colour)
    : QCPGraph(chart.xAxis, chart.yAxis), m_chart(chart) {
    setName(title);
    setPen(QPen(colour));
    setLineStyle(QCPGraph::lsLine);
    setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
}

void StoreGraph::ShowPoints(std::shared_ptr<const SeriesStore> points) {
    m_shown = std::move(points);
    m_envelopeCache = {};  // it describes the points shown before
    m_chart.PointsChanged();
}

void StoreGraph::AddPoint(double x, double y) {
    if (m_shown) return;
    m_store.Add(x, y);
    m_chart.PointsChanged();
}

void StoreGraph::Clear() {
    if (m_shown) return;
    m_store.Clear();
    m_chart.PointsChanged();
}

void StoreGraph::draw(QCPPainter* painter) {
    // One column per device pixel, so the picture stays exact on high-density screens too.
    const QCPRange range = keyAxis()->range();
    const double pixels = keyAxis()->axisRect()->width() * mParentPlot->bufferDevicePixelRatio();
    const int columns = std::max(1, static_cast<int>(std::lround(pixels)));
    // Room for the most the envelope gives (four points a column and one beyond either end),
    // taken at once: grown as the points on view grew, these buffers took a hundred bytes and more
    // a sample, in doubling steps, over the first thousands of samples of every run.
    const auto most = static_cast<std::size_t>(columns) * 4 + 2;
    if (m_envelope.capacity() < most) m_envelope.reserve(most);
    if (static_cast<std::size_t>(m_lineData.capacity()) < most)
        m_lineData.reserve(static_cast<qsizetype>(most));
    LineEnvelope(Store(), range.lower, range.upper, columns, m_envelope, &m_envelopeCache);
    m_lineData.resize(static_cast<qsizetype>(m_envelope.size()));
    std::transform(m_envelope.begin(), m_envelope.end(), m_lineData.begin(),
                   [](SeriesStore::Point p) { return QCPGraphData(p.x, p.y); });
    data()->set(m_lineData, true);
    QCPGraph::draw(painter);
}

}  // namespace pidterm
