#include "GraphChart.h"

#include <QApplication>
#include <algorithm>

#include "StoreGraph.h"

namespace pidterm {

namespace {

// A range of one value keeps the axis' current size, centred on it.
QCPRange Spanning(double lower, double upper, const QCPRange& current) {
    if (lower < upper) return {lower, upper};
    const double half = current.size() > 0 ? current.size() / 2 : 0.5;
    return {lower - half, lower + half};
}

// [lower, upper] widened where `reference` comes closer to one of its ends than a tenth of the
// widened range. A margin of an eighth of the unwidened range does it: widened at both ends, the
// range grows by a quarter, and a tenth of that is the eighth.
QCPRange WithMarginAround(double lower, double upper, SeriesStore::Extremes reference) {
    const double margin = (upper - lower) / 8;
    return {std::min(lower, reference.min - margin), std::max(upper, reference.max + margin)};
}

}  // namespace

const QString GraphChart::kHeldNotice = QStringLiteral("View held: double-click to follow");

GraphChart::GraphChart(QWidget* parent) : QCustomPlot(parent) {
    setBackground(palette().brush(QPalette::Window));
    axisRect()->setBackground(Qt::white);
    plotLayout()->insertRow(0);
    auto* title = new QCPTextElement(this, QStringLiteral("TChart"), font());
    plotLayout()->addElement(0, 0, title);
    legend->setVisible(false);

    setInteractions(QCP::iRangeZoom);
    setSelectionRectMode(QCP::srmZoom);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, [this] { SetFollowing(false); });

    // On the legend's layer, above everything plotted.
    m_heldNotice = new QCPItemText(this);
    m_heldNotice->setLayer(QStringLiteral("legend"));
    m_heldNotice->setClipToAxisRect(false);
    m_heldNotice->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_heldNotice->position->setCoords(1, 0);
    m_heldNotice->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    m_heldNotice->setPadding(QMargins(4, 2, 4, 2));
    m_heldNotice->setText(kHeldNotice);
    m_heldNotice->setColor(QColor(60, 60, 60));
    m_heldNotice->setBrush(QColor(255, 255, 225, 235));
    m_heldNotice->setPen(QPen(QColor(160, 160, 160)));
    m_heldNotice->setSelectable(false);
    m_heldNotice->setVisible(false);
}

bool GraphChart::ShowsHeldNotice() const {
    return m_heldNotice->visible();
}

// A zoom by the wheel has replotted already when it gets here: the notice needs one more.
void GraphChart::SetFollowing(bool follow) {
    if (follow == m_followPoints) return;
    m_followPoints = follow;
    m_heldNotice->setVisible(!follow);
    replot(rpQueuedReplot);
}

StoreGraph* GraphChart::AddSeries(const QString& title, const QColor& colour) {
    auto* series = new StoreGraph(*this, title, colour);
    m_series.push_back(series);
    return series;
}

void GraphChart::ShowLegendAtRight() {
    axisRect()->insetLayout()->take(legend);
    auto* side = new QCPLayoutGrid;
    plotLayout()->addElement(1, 1, side);
    side->addElement(0, 0, legend);
    side->addElement(1, 0, new QCPLayoutElement(this));  // keeps the legend at its own height
    side->setRowStretchFactor(0, 0.001);
    side->setAutoMargins(QCP::msNone);
    side->setMargins(QMargins(0, 0, 6, 0));  // clear of the chart's right edge
    plotLayout()->setColumnStretchFactor(1, 0.001);
    legend->setVisible(true);
}

void GraphChart::PointsChanged() {
    if (!isVisible()) return;  // drawn when shown
    if (m_followPoints) FitRanges();
    replot(rpQueuedReplot);
}

void GraphChart::FollowPoints() {
    SetFollowing(true);
    FitRanges();
    replot(rpQueuedReplot);
}

void GraphChart::ShowSpan(double lower, double upper) {
    SetFollowing(false);
    bool any = false;
    double yLower = 0, yUpper = 0;
    for (const StoreGraph* series : m_series) {
        const SeriesStore& store = series->Store();
        const std::size_t begin = store.LowerBound(lower);
        const std::size_t end = store.UpperBound(upper);
        if (begin >= end) continue;
        const SeriesStore::Extremes y = store.RangeExtremes(begin, end);
        yLower = any ? std::min(yLower, y.min) : y.min;
        yUpper = any ? std::max(yUpper, y.max) : y.max;
        any = true;
    }
    xAxis->setRange(lower, upper);
    if (any) {
        const double margin = std::max((yUpper - yLower) * 0.05, 0.5);
        yAxis->setRange(yLower - margin, yUpper + margin);
    }
    replot(rpQueuedReplot);
}

void GraphChart::SetReferenceSpanSource(SpanSource source) {
    m_referenceSpan = std::move(source);
    PointsChanged();
}

void GraphChart::SetUnderlay(const SeriesStore* points) {
    m_underlay = points;
    PointsChanged();
}

// Only the underlay's points beside the series' own count, so a long run compared with a short
// one does not flatten it; O(log N) whatever their number.
void GraphChart::WidenForUnderlay(double xLower, double xUpper, double& yLower,
                                  double& yUpper) const {
    if (m_underlay == nullptr) return;
    const std::size_t begin = m_underlay->LowerBound(xLower);
    const std::size_t end = m_underlay->UpperBound(xUpper);
    if (begin >= end) return;
    const SeriesStore::Extremes y = m_underlay->RangeExtremes(begin, end);
    yLower = std::min(yLower, y.min);
    yUpper = std::max(yUpper, y.max);
}

void GraphChart::FitRanges() {
    bool any = false;
    double xLower = 0, xUpper = 0, yLower = 0, yUpper = 0;
    for (const StoreGraph* series : m_series) {
        const SeriesStore& store = series->Store();
        if (store.Empty()) continue;
        const double first = store.XAt(0);
        const double last = store.XAt(store.Size() - 1);
        const SeriesStore::Extremes y = store.YRange();
        xLower = any ? std::min(xLower, first) : first;
        xUpper = any ? std::max(xUpper, last) : last;
        yLower = any ? std::min(yLower, y.min) : y.min;
        yUpper = any ? std::max(yUpper, y.max) : y.max;
        any = true;
    }
    if (any) {
        WidenForUnderlay(xLower, xUpper, yLower, yUpper);
        xAxis->setRange(Spanning(xLower, xUpper, xAxis->range()));
    }
    const std::optional<SeriesStore::Extremes> reference =
        m_referenceSpan ? m_referenceSpan() : std::nullopt;
    if (!reference) {
        if (any) yAxis->setRange(Spanning(yLower, yUpper, yAxis->range()));
        return;
    }
    yLower = any ? std::min(yLower, reference->min) : reference->min;
    yUpper = any ? std::max(yUpper, reference->max) : reference->max;
    const QCPRange y = Spanning(yLower, yUpper, yAxis->range());
    yAxis->setRange(WithMarginAround(y.lower, y.upper, *reference));
}

void GraphChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    FollowScreenDensity();
    if (m_followPoints) FitRanges();
    replot(rpQueuedReplot);
}

void GraphChart::paintEvent(QPaintEvent* event) {
    // A window dragged to a screen of another pixel density keeps buffers drawn for the old one,
    // which QCustomPlot does not notice: the picture would be blurred or scaled until the window
    // is shown again. Redrawn here, before the paint shows the buffers.
    if (FollowScreenDensity()) replot(rpQueuedRefresh);
    QCustomPlot::paintEvent(event);
}

// Gives the buffers the pixel ratio of the screen the chart is on; whether it changed.
bool GraphChart::FollowScreenDensity() {
    if (bufferDevicePixelRatio() == devicePixelRatioF()) return false;
    setBufferDevicePixelRatio(devicePixelRatioF());
    return true;
}

void GraphChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QCustomPlot::mousePressEvent(event);
        return;
    }
    m_rightPressed = true;
    m_rightDragged = false;
    m_dragStart = event->pos();
    m_dragStartX = xAxis->range();
    m_dragStartY = yAxis->range();
}

void GraphChart::mouseMoveEvent(QMouseEvent* event) {
    if (!m_rightPressed) {
        QCustomPlot::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->pos() - m_dragStart;
    if (!m_rightDragged && moved.manhattanLength() < QApplication::startDragDistance()) return;
    m_rightDragged = true;
    ScrollBy(moved);
}

void GraphChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        QCustomPlot::mouseReleaseEvent(event);
        return;
    }
    const bool clicked = m_rightPressed && !m_rightDragged;
    m_rightPressed = false;
    if (clicked && m_contextMenu) m_contextMenu(event->globalPosition().toPoint());
}

void GraphChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) FollowPoints();
}

void GraphChart::wheelEvent(QWheelEvent* event) {
    QCustomPlot::wheelEvent(event);
    if (axisRect()->rect().contains(event->position().toPoint())) SetFollowing(false);
}

// The plot moves with the pointer: what was under it at the press stays under it.
void GraphChart::ScrollBy(QPoint pixels) {
    SetFollowing(false);
    const QRect plot = axisRect()->rect();
    const double dx = -pixels.x() * m_dragStartX.size() / std::max(1, plot.width());
    const double dy = pixels.y() * m_dragStartY.size() / std::max(1, plot.height());
    xAxis->setRange(m_dragStartX.lower + dx, m_dragStartX.upper + dx);
    yAxis->setRange(m_dragStartY.lower + dy, m_dragStartY.upper + dy);
    replot(rpQueuedReplot);
}

}  // namespace pidterm
