#include "StepReportBoxes.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "FigureText.h"
#include "GraphChart.h"
#include "TimelineMarks.h"

namespace pidterm {

namespace {

constexpr double kPadding = 4;

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

StepReportBoxes::StepReportBoxes(GraphChart& chart, const StepResponse& steps)
    : QCPAbstractItem(&chart), m_chart(chart), m_steps(steps), m_font(chart.font()) {
    // Above everything plotted, in the same picture: a layer of its own (the overlay) would be
    // another chart-sized picture blended onto the window with every repaint.
    setLayer(QStringLiteral("legend"));
    setSelectable(false);
    m_font.setPointSizeF(std::max(6.0, m_font.pointSizeF() * 0.85));
    chart.installEventFilter(this);
}

QStringList StepReportBoxes::Lines(const StepReport& r, bool folded) {
    QStringList lines{QStringLiteral("Step %1 → %2 %3")
                          .arg(Text(FixedText(r.setPointFrom, 1)), Text(FixedText(r.setPointTo, 1)),
                               folded ? QStringLiteral("▸") : QStringLiteral("▾"))};
    if (folded) return lines;
    for (const std::string& line : StepReportLines(r))
        lines << Text(line);
    return lines;
}

void StepReportBoxes::Toggle(std::size_t report) {
    if (report >= m_toggled.size()) m_toggled.resize(report + 1, false);
    m_toggled[report] = !m_toggled[report];
    m_chart.replot(QCustomPlot::rpQueuedReplot);
}

bool StepReportBoxes::Folded(std::size_t report) const {
    const bool newest = report + 1 == m_steps.Reports().size();
    const bool toggled = report < m_toggled.size() && m_toggled[report];
    return newest == toggled;
}

double StepReportBoxes::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

// Right of the marker, below the rows of marker labels; left of it where the plot ends.
QRectF StepReportBoxes::Place(double markerX, const QStringList& lines, const QRect& plot) const {
    const QFontMetricsF metrics(m_font);
    double width = 0;
    for (const QString& line : lines)
        width = std::max(width, LineText(line).size().width());
    width = std::ceil(width + 2 * kPadding);
    const double height = std::ceil(lines.size() * metrics.height() + 2);
    const double top = plot.top() + 2 + TimelineMarks::kRows * (metrics.height() + 4) + 4;
    double left = markerX + 4;
    if (left + width > plot.right()) left = std::max<double>(plot.left(), markerX - 4 - width);
    return {left, top, width, height};
}

void StepReportBoxes::draw(QCPPainter* painter) {
    m_drawn.clear();
    const auto reports = m_steps.Reports();
    if (m_toggled.size() > reports.size()) m_toggled.clear();  // the graphs were cleared
    const QCPRange visible = m_chart.xAxis->range();
    const QRect plot = clipRect();
    const auto firstShown = std::lower_bound(
        reports.begin(), reports.end(), visible.lower + 0.5,
        [](const StepReport& r, double x) { return static_cast<double>(r.changeSample) < x; });
    for (auto r = firstShown; r != reports.end(); ++r) {
        const double markerX = static_cast<double>(r->changeSample) - 0.5;
        if (markerX > visible.upper) break;
        const auto index = static_cast<std::size_t>(r - reports.begin());
        const QStringList lines = Lines(*r, Folded(index));
        const QRectF box = Place(std::round(m_chart.xAxis->coordToPixel(markerX)), lines, plot);
        DrawBox(painter, box, lines);
        m_drawn.push_back({index, lines, box});
    }
}

// Line by line from laid-out texts kept by their text: while a response goes on, mostly one line
// of its box changes from one sample to the next.
void StepReportBoxes::DrawBox(QCPPainter* painter, const QRectF& box, const QStringList& lines) {
    painter->setPen(QPen(TimelineMarks::kSaveColour, 1));
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    painter->setPen(QColor(35, 35, 35));
    painter->setFont(m_font);
    const double height = QFontMetricsF(m_font).height();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter->drawStaticText(QPointF(box.left() + kPadding, box.top() + 1 + i * height),
                                LineText(lines[i]));
    }
}

const QStaticText& StepReportBoxes::LineText(const QString& line) const {
    auto found = m_lines.find(line);
    if (found != m_lines.end()) return *found;
    if (m_lines.size() > 256) m_lines.clear();
    found = m_lines.insert(line, QStaticText(line));
    found->setTextFormat(Qt::PlainText);
    found->prepare(QTransform(), m_font);
    return *found;
}

// A click on a box folds or opens it instead of starting a zoom rectangle.
bool StepReportBoxes::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_chart || event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    for (const DrawnBox& drawn : m_drawn) {
        if (!drawn.box.contains(mouse->position())) continue;
        Toggle(drawn.report);
        return true;
    }
    return false;
}

}  // namespace pidterm
