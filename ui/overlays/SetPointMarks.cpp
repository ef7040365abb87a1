#include "SetPointMarks.h"

#include <algorithm>
#include <cmath>

#include "GraphChart.h"
#include "ShownPositions.h"

namespace pidterm {

namespace {

const QString kLayer = QStringLiteral("references");

// Where sample `first`'s stretch begins: half way from the sample before.
double StepStart(std::size_t first) {
    return static_cast<double>(first) - 0.5;
}

}  // namespace

// Light enough that the grid shows through the band.
const QColor SetPointMarks::kBandColour(128, 128, 128, 48);
const QColor SetPointMarks::kLineColour(110, 110, 110);

SetPointMarks::SetPointMarks(GraphChart& chart, const SetPointHistory& history)
    : QCPAbstractItem(&chart), m_history(history) {
    if (!chart.layer(kLayer))
        chart.addLayer(kLayer, chart.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    setLayer(kLayer);
    setSelectable(false);
}

std::optional<SeriesStore::Extremes> SetPointMarks::Span() const {
    std::optional<SeriesStore::Extremes> span;
    for (const SetPointStep& step : m_history.Steps()) {
        if (!step.reference) continue;
        const double lower = step.reference->Lower();
        const double upper = step.reference->Upper();
        span = span ? SeriesStore::Extremes{std::min(span->min, lower), std::max(span->max, upper)}
                    : SeriesStore::Extremes{lower, upper};
    }
    return span;
}

std::optional<SetPointReference> SetPointMarks::At(double x) const {
    if (m_history.Steps().empty()) return std::nullopt;
    // Before the first sample the first step holds, as it is drawn.
    const double sample = std::max(0.0, std::floor(x + 0.5));
    return m_history.At(static_cast<std::size_t>(std::min(sample, 1e18)));
}

double SetPointMarks::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;  // never selected: the operator picks points, not the reference
}

void SetPointMarks::draw(QCPPainter* painter) {
    const QCPAxis* x = parentPlot()->xAxis;
    const QCPAxis* y = parentPlot()->yAxis;
    const QRect plot = clipRect();
    const auto [from, to] = ShownPositions(x->range());
    const auto steps = m_history.StepsOver(from, to);
    if (steps.empty()) return;

    QPolygonF line;
    const auto flushLine = [&] {
        if (line.size() > 1) painter->drawPolyline(line);
        line.clear();
    };
    painter->setAntialiasing(false);  // a crisp one-pixel line and whole-pixel bands
    painter->setPen(QPen(kLineColour, 1, Qt::DashLine));
    const std::span<const SetPointStep> all = m_history.Steps();
    for (const SetPointStep& step : steps) {
        const bool first = &step == &all.front();
        const bool last = &step == &all.back();
        const double left = first ? plot.left() - 1 : x->coordToPixel(StepStart(step.first));
        const double right =
            last ? plot.right() + 1 : x->coordToPixel(StepStart((&step + 1)->first));
        if (!step.reference) {
            flushLine();
            continue;
        }
        const SetPointReference& r = *step.reference;
        // Whole pixels, each column in one band only: neighbouring bands must not overlap and
        // darken the column where they meet.
        const int top = static_cast<int>(std::lround(y->coordToPixel(r.Upper())));
        const int bottom = static_cast<int>(std::lround(y->coordToPixel(r.Lower())));
        const int columnsFrom = static_cast<int>(std::lround(left));
        const int columnsTo = static_cast<int>(std::lround(right));
        painter->fillRect(QRect(columnsFrom, top, columnsTo - columnsFrom, bottom - top + 1),
                          kBandColour);
        // The riser from the step before is part of the line: a change reads as a step.
        const double at = y->coordToPixel(r.setPoint);
        line << QPointF(left, at) << QPointF(right, at);
    }
    flushLine();
}

}  // namespace pidterm
