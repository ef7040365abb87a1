#include "TimelineMarks.h"

#include <algorithm>
#include <cmath>

#include "GraphChart.h"
#include "ShownPositions.h"

namespace pidterm {

namespace {

// Room between a label's text and its box.
constexpr double kPadding = 3;

QColor ColourOf(TimelineMarker::Kind kind) {
    switch (kind) {
        case TimelineMarker::Kind::Save:
            return TimelineMarks::kSaveColour;
        case TimelineMarker::Kind::Reference:
            return TimelineMarks::kReferenceColour;
        case TimelineMarker::Kind::Alarm:
            return TimelineMarks::kAlarmColour;
        case TimelineMarker::Kind::Session:  // the session's own phases, as its saves are
            return TimelineMarks::kSaveColour;
        case TimelineMarker::Kind::Pause:
            break;
    }
    return TimelineMarks::kPauseColour;
}

}  // namespace

const QColor TimelineMarks::kPauseColour(90, 110, 170);
const QColor TimelineMarks::kSaveColour(200, 110, 20);
const QColor TimelineMarks::kReferenceColour(120, 120, 120);
const QColor TimelineMarks::kAlarmColour(210, 30, 30);

TimelineMarks::TimelineMarks(GraphChart& chart, const RunTimeline& timeline)
    : QCPAbstractItem(&chart), m_timeline(timeline), m_font(chart.font()) {
    // Above everything plotted, in the same picture: a layer of its own (the overlay) would be
    // another chart-sized picture blended onto the window with every repaint.
    setLayer(QStringLiteral("legend"));
    setSelectable(false);
    m_font.setPointSizeF(std::max(6.0, m_font.pointSizeF() * 0.85));
    const QFontMetricsF metrics(m_font);
    m_rowHeight = metrics.height() + 2;
    m_shortestLabel = metrics.horizontalAdvance(QStringLiteral("M…")) + 2 * kPadding;
}

double TimelineMarks::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

void TimelineMarks::draw(QCPPainter* painter) {
    m_drawn.clear();
    const QCPAxis* x = parentPlot()->xAxis;
    const QRect plot = clipRect();
    const auto markers = Shown(x->range());
    if (markers.empty()) return;

    std::vector<double> xs;
    xs.reserve(markers.size());
    painter->setAntialiasing(false);
    for (const TimelineMarker& marker : markers) {
        const double at = std::round(x->coordToPixel(XOf(marker)));
        xs.push_back(at);
        // A filled rectangle rather than a line: the raster engine fills it row by row, where
        // it would blend a vertical line pixel by pixel.
        painter->fillRect(QRectF(at, plot.top(), 1, plot.height()), ColourOf(marker.kind));
    }
    DrawLabels(painter, markers, xs);
}

void TimelineMarks::SetReferenceStart(const QString& label) {
    if (label.isEmpty())
        m_reference.reset();
    else
        m_reference = TimelineMarker{TimelineMarker::Kind::Reference, 0, label.toStdString()};
}

// Between the samples it lies between; a compared run's start on its first point.
double TimelineMarks::XOf(const TimelineMarker& marker) {
    if (marker.kind == TimelineMarker::Kind::Reference) return 0;
    return static_cast<double>(marker.position) - 0.5;
}

// The run's markers in view, after the reference's start where that is in view.
std::span<const TimelineMarker> TimelineMarks::Shown(const QCPRange& visible) {
    const auto [from, to] = ShownPositions(visible);
    const auto markers = m_timeline.MarkersBetween(from, to);
    if (!m_reference || !visible.contains(0)) return markers;
    m_withReference.assign(1, *m_reference);
    m_withReference.insert(m_withReference.end(), markers.begin(), markers.end());
    return m_withReference;
}

void TimelineMarks::DrawLabels(QCPPainter* painter, std::span<const TimelineMarker> markers,
                               const std::vector<double>& xs) {
    const QRect plot = clipRect();
    m_labels.clear();
    for (std::size_t i = 0; i < markers.size(); ++i)
        m_labels.push_back({xs[i] + 1, WidthOf(markers[i].label)});
    const MarkerLabelSpace space{plot.left() + 1.0, plot.right() - 1.0, kRows, 4, m_shortestLabel};
    const std::vector<PlacedMarkerLabel> placed = LayOutMarkerLabels(m_labels, space);

    const double rowHeight = m_rowHeight;
    const qreal ratio = parentPlot()->bufferDevicePixelRatio();
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const PlacedMarkerLabel& p = placed[i];
        if (!p.shown) continue;
        const QRectF box(std::round(p.left), plot.top() + 2 + p.row * (rowHeight + 2),
                         std::floor(p.width), rowHeight);
        const QString whole = QString::fromStdString(markers[i].label);
        const QString text = p.elided ? QFontMetricsF(m_font).elidedText(whole, Qt::ElideRight,
                                                                         p.width - 2 * kPadding)
                                      : whole;
        const TextBoxCache::Style style{m_font, ColourOf(markers[i].kind), kPadding};
        painter->drawPixmap(box.topLeft(), m_boxes.Box({text}, box.size(), style, ratio));
        m_drawn.push_back({text, box});
    }
}

// Kept by text: measuring shapes the text, which a redraw with every sample would repeat.
double TimelineMarks::WidthOf(const std::string& label) {
    const auto found = m_widths.constFind(label);
    if (found != m_widths.constEnd()) return *found;
    if (m_widths.size() > 1024) m_widths.clear();
    const double width =
        QFontMetricsF(m_font).horizontalAdvance(QString::fromStdString(label)) + 2 * kPadding;
    m_widths.insert(label, width);
    return width;
}

}  // namespace pidterm
