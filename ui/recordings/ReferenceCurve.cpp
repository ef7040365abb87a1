#include "ReferenceCurve.h"

#include "GraphChart.h"
#include "StoreGraph.h"
#include "TimelineMarks.h"

namespace pidterm {

namespace {

// Under the series, above the set point band.
const QString kLayer = QStringLiteral("comparison");
const QColor kColour(175, 175, 175);

}  // namespace

ReferenceCurve::ReferenceCurve(GraphChart& chart) : m_chart(chart) {
    chart.addLayer(kLayer, chart.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    m_graph = new StoreGraph(chart, QString(), kColour);
    m_graph->setLayer(kLayer);
    m_graph->setSelectable(QCP::stNone);
    m_graph->removeFromLegend();
    m_graph->setVisible(false);
    // Shows nothing until Show, never the points AddPoint would give it.
    m_graph->ShowPoints(std::make_shared<const SeriesStore>());
}

// Not a refit: the window is going, and what its chart's other sources read (the run's
// timeline) may be gone already.
ReferenceCurve::~ReferenceCurve() {
    m_chart.ForgetUnderlay();
}

void ReferenceCurve::Show(std::shared_ptr<const SeriesStore> points, const QString& name) {
    m_points = std::move(points);
    m_name = name;
    m_graph->setName(name);
    m_graph->ShowPoints(m_points);
    m_graph->setVisible(true);
    m_chart.SetUnderlay(m_points.get());
    SetStartMarks(m_marks);
}

void ReferenceCurve::Remove() {
    m_graph->setVisible(false);
    m_graph->ShowPoints(std::make_shared<const SeriesStore>());
    m_chart.SetUnderlay(nullptr);
    m_points.reset();
    m_name.clear();
    SetStartMarks(m_marks);
}

void ReferenceCurve::SetStartMarks(TimelineMarks* marks) {
    m_marks = marks;
    if (m_marks != nullptr)
        m_marks->SetReferenceStart(Shown() ? QStringLiteral("reference: ") + m_name : QString());
}

}  // namespace pidterm
