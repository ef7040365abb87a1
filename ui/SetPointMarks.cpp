/*
 * Creates a band and a dashed line once on a chart, then moves, shows or hides them as the set
 * point reference changes. Show updates the items and the span given to the chart together, so a
 * hidden reference leaves no span behind.
 */
#include "SetPointMarks.h"

#include "GraphChart.h"

namespace pidterm {

namespace {

const QString kLayer = QStringLiteral("references");

// Light enough that the grid shows through the band.
const QColor kBandColour(128, 128, 128, 48);
const QColor kLineColour(110, 110, 110);

}  // namespace

SetPointMarks::SetPointMarks(GraphChart& chart) : m_chart(chart) {
    chart.addLayer(kLayer, chart.layer(QStringLiteral("main")), QCustomPlot::limBelow);

    m_band = new QCPItemRect(&chart);
    m_band->setLayer(kLayer);
    m_band->setPen(Qt::NoPen);
    m_band->setBrush(kBandColour);
    // Across the whole plot whatever the X range: X in fractions of the plot's width.
    for (QCPItemPosition* corner : {m_band->topLeft, m_band->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptAxisRectRatio);
        corner->setTypeY(QCPItemPosition::ptPlotCoords);
    }

    m_line = new QCPItemStraightLine(&chart);
    m_line->setLayer(kLayer);
    m_line->setPen(QPen(kLineColour, 1, Qt::DashLine));

    QCPAbstractItem* const items[] = {m_band, m_line};
    for (QCPAbstractItem* item : items) {
        item->setSelectable(false);
        item->setVisible(false);
    }
}

void SetPointMarks::Show(const std::optional<SetPointReference>& reference) {
    m_band->setVisible(reference.has_value());
    m_line->setVisible(reference.has_value());
    if (!reference) {
        m_chart.SetReferenceSpan(std::nullopt);
        return;
    }
    // X runs from 0 at the left edge to 1 at the right, because the constructor put the corners in
    // fractions of the width; Y is in plot units.
    m_band->topLeft->setCoords(0, reference->Upper());
    m_band->bottomRight->setCoords(1, reference->Lower());
    // Equal Y values make the endless line horizontal, whatever the X range.
    m_line->point1->setCoords(0, reference->setPoint);
    m_line->point2->setCoords(1, reference->setPoint);
    m_chart.SetReferenceSpan(SeriesStore::Extremes{reference->Lower(), reference->Upper()});
}

}  // namespace pidterm
