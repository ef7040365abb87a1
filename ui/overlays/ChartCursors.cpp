/*
 * Draws two measuring cursors over a chart and a box with the figures between them. Positions are
 * kept as sample numbers, not pixels, so a cursor stays on its sample while the view scrolls or
 * zooms; they are read through At, which limits them to the samples present. Mouse and key events
 * arrive through an event filter on the chart, change a position and queue a redraw. Drawing
 * brings the figures and the box's picture up to date and fixes the box's place, which the tests
 * for later presses then use.
 */
#include "ChartCursors.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <string>

#include "GraphChart.h"
#include "NearestPoint.h"
#include "StoreGraph.h"

namespace pidterm {

namespace {

// Shared by the lines on the chart and the letters in the box, which ties each figure to its line.
const QColor kColourA(150, 0, 150);
const QColor kColourB(0, 120, 140);

// How near a press must come to a cursor's line to take it (pixels).
constexpr double kGrip = 5;

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString Signed(double value, int decimals) {
    // Only values above zero get a plus, since a negative number brings its own minus: with two
    // decimals 1.5 reads +1.50 and zero reads 0.00.
    return (value > 0 ? QStringLiteral("+") : QString()) + Number(value, decimals);
}

// The figures as a small table: a line on the range, then a row per series.
QString BoxHtml(const CursorStats& stats) {
    // Each arg call fills the lowest numbered places left, so the last one, with three strings,
    // fills %4 to %6: the time and the two colours, although the colours stand earlier in the
    // text.
    QString html = QStringLiteral(
                       "<b style=\"color:%5\">A</b> %1 &nbsp; "
                       "<b style=\"color:%6\">B</b> %2 &nbsp; %3 samples, %4")
                       .arg(stats.a)
                       .arg(stats.b)
                       .arg(stats.samples)
                       .arg(stats.seconds ? Number(*stats.seconds, 1) + QStringLiteral(" s")
                                          : QStringLiteral("time unknown"),
                            kColourA.name(), kColourB.name());
    html += QStringLiteral(
        "<table cellspacing=0 cellpadding=1><tr><th></th><th align=right>at A</th>"
        "<th align=right>at B</th><th align=right>B − A</th><th align=right>/min</th>"
        "<th align=right>min</th><th align=right>max</th><th align=right>mean</th></tr>");
    for (const CursorStats::Series& s : stats.series) {
        // The name is escaped because the text is parsed as HTML: a "<" in it would otherwise
        // start a tag.
        html += QStringLiteral("<tr><td>%1&nbsp;</td>")
                    .arg(QString::fromStdString(s.name).toHtmlEscaped());
        const QString cells[] = {
            Number(s.atA, 2),
            Number(s.atB, 2),
            Signed(s.difference, 2),
            s.slopePerMinute ? Signed(*s.slopePerMinute, 2) : QStringLiteral("–"),
            Number(s.min, 2),
            Number(s.max, 2),
            Number(s.mean, 2)};
        for (const QString& cell : cells)
            html += QStringLiteral("<td align=right>&nbsp;%1</td>").arg(cell);
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// The figures' table laid out and drawn into a picture.
QPixmap Rendered(const QString& html, const QFont& font, qreal pixelRatio) {
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setHtml(html);
    const QSize size = document.size().toSize();
    // Sized in device pixels, while the ratio set next lets the painter work in logical ones: a
    // table of 200 by 50 at ratio 2 gets 400 by 100 pixels.
    QPixmap picture(size * pixelRatio);
    picture.setDevicePixelRatio(pixelRatio);
    // A new pixmap's contents are undefined, so it must be cleared before the text is drawn on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    document.drawContents(&painter);
    return picture;
}

// Room inside the box's frame, and between its table and button.
constexpr int kMarginSide = 5;
constexpr int kMarginTop = 3;
constexpr int kMarginBottom = 5;
constexpr int kSpacing = 2;

}  // namespace

// The chart's series must all be added before this runs: m_sums gets one entry for each series
// present now, and Measure indexes it by series.
ChartCursors::ChartCursors(GraphChart& chart, QStringList names, const SampleTimes& times)
    : QCPAbstractItem(&chart),
      m_chart(chart),
      m_names(std::move(names)),
      m_times(times),
      m_sums(chart.Series().size()) {
    // Above everything plotted, in the same picture: a layer of its own (the overlay) would be
    // another chart-sized picture blended onto the window with every repaint.
    setLayer(QStringLiteral("legend"));
    setSelectable(false);
    setVisible(false);

    // A filter sees the chart's events before the chart does, so a press can be kept from it.
    chart.installEventFilter(this);
}

void ChartCursors::SetShown(bool shown) {
    // Only the change from hidden to shown places the cursors, at one and two thirds of the
    // visible range: with 0 to 300 in view, at the samples nearest 100 and 200. Showing them again
    // while shown leaves them where they are.
    if (shown && !m_shown) {
        const QCPRange visible = m_chart.xAxis->range();
        m_a = NearestSample(visible.lower + visible.size() / 3);
        m_b = NearestSample(visible.lower + visible.size() * 2 / 3);
        m_active = Cursor::A;
    }
    m_shown = shown;
    setVisible(shown);
    // Keys reach the chart once it is clicked: the arrows move a cursor.
    m_chart.setFocusPolicy(shown ? Qt::ClickFocus : Qt::NoFocus);
    if (shown) m_chart.setFocus();
    // The empty rectangle also makes CopyButtonRect empty until the next drawing sets it again.
    if (!shown) m_boxRect = QRectF();
    m_chart.replot(QCustomPlot::rpQueuedReplot);
}

// The first series stands for all of them: its store gives the number of samples and the X of
// each.
std::size_t ChartCursors::SampleCount() const {
    const auto& series = m_chart.Series();
    return series.empty() ? 0 : series.front()->Store().Size();
}

// Limits the position on reading and leaves the stored one alone: a cursor stored at 40 reads as 9
// when there are 10 samples, and as 40 again once enough have come. Without samples it gives 0,
// which is then no valid index.
std::size_t ChartCursors::At(Cursor cursor) const {
    const std::size_t count = SampleCount();
    const std::size_t at = cursor == Cursor::A ? m_a : m_b;
    return count == 0 ? 0 : std::min(at, count - 1);
}

std::size_t ChartCursors::NearestSample(double x) const {
    const auto& series = m_chart.Series();
    if (series.empty()) return 0;
    return NearestPoint(series.front()->Store(), x).value_or(0);
}

// The cursor placed also becomes the active one, so the arrow keys go on with it.
void ChartCursors::PlaceAt(Cursor cursor, double x) {
    (cursor == Cursor::A ? m_a : m_b) = NearestSample(x);
    m_active = cursor;
    m_chart.replot(QCustomPlot::rpQueuedReplot);
}

void ChartCursors::Step(long samples) {
    const std::size_t count = SampleCount();
    if (count == 0) return;
    std::size_t& at = m_active == Cursor::A ? m_a : m_b;
    // Signed arithmetic lets a step left from sample 0 give -1, which is clamped to 0; an unsigned
    // position would wrap round to a huge number. The step starts from the limited position, so a
    // cursor stored beyond the end moves at once.
    const long moved = static_cast<long>(std::min(at, count - 1)) + samples;
    at = static_cast<std::size_t>(std::clamp(moved, 0L, static_cast<long>(count - 1)));
    m_chart.replot(QCustomPlot::rpQueuedReplot);
}

std::optional<CursorStats> ChartCursors::Measure() {
    if (SampleCount() == 0) return std::nullopt;
    const auto& series = m_chart.Series();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const auto index = static_cast<qsizetype>(i);
        // A series without a title in m_names goes by its own name.
        names.push_back(
            (index < m_names.size() ? m_names[index] : series[i]->name()).toStdString());
    }
    std::vector<CursorSeries> measured;
    for (std::size_t i = 0; i < series.size(); ++i) {
        m_sums[i].Follow(series[i]->Store());
        measured.push_back({names[i], &series[i]->Store(), &m_sums[i]});
    }
    return MeasureBetweenCursors(At(Cursor::A), At(Cursor::B), m_times, measured);
}

QString ChartCursors::Text() {
    const std::optional<CursorStats> stats = Measure();
    return stats ? QString::fromStdString(CursorStatsText(*stats)) : QString();
}

void ChartCursors::Copy() {
    const QString text = Text();
    // Without samples the clipboard keeps what it held.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

QString ChartCursors::BoxText() const {
    return m_boxText;
}

// The box is drawn with every sample, its picture made again only when the figures change: when
// a cursor moves or the points up to one do. Mostly the cursors stay where they are while points
// arrive beyond them.
void ChartCursors::UpdateBox(qreal pixelRatio) {
    // The key of the figures shown. Its third entry tells an empty chart from one with both
    // cursors on the first sample, as At gives 0 in either case.
    std::vector<std::uint64_t> measuredFor{At(Cursor::A), At(Cursor::B), SampleCount() == 0};
    for (const StoreGraph* series : m_chart.Series())
        measuredFor.push_back(series->Store().Generation());
    // The ratio is compared too, so that a window moved to a screen of another scale gets a sharp
    // picture.
    if (measuredFor == m_measuredFor && pixelRatio == m_boxPicture.devicePixelRatio()) return;
    m_measuredFor = std::move(measuredFor);

    const std::optional<CursorStats> stats = Measure();
    const QString text = stats ? BoxHtml(*stats) : QStringLiteral("No samples between the cursors");
    // A new key can still give the same text, for instance when a value changes beyond the
    // decimals shown; the picture is then kept.
    if (text == m_boxText && pixelRatio == m_boxPicture.devicePixelRatio()) return;
    m_boxText = text;
    m_copyEnabled = stats.has_value();
    MakeBoxPicture(pixelRatio);
}

// One picture rather than a frame, label and button on the chart: those would repaint
// themselves whenever the chart does.
void ChartCursors::MakeBoxPicture(qreal pixelRatio) {
    const QPixmap table = Rendered(m_boxText, m_chart.font(), pixelRatio);
    const QSizeF tableSize = table.deviceIndependentSize();
    QStyleOptionButton button;
    button.initFrom(&m_chart);
    button.text = QStringLiteral("Copy");
    // The button is only painted, not a widget, so its look has to be put together here; it shows
    // as disabled when there is nothing to copy.
    button.state =
        (m_copyEnabled ? QStyle::State_Enabled : QStyle::State_None) | QStyle::State_Raised;
    button.state.setFlag(QStyle::State_Active, m_chart.isActiveWindow());
    QStyle* style = m_chart.style();
    const QSize buttonSize = style->sizeFromContents(
        QStyle::CT_PushButton, &button, button.fontMetrics.size(Qt::TextShowMnemonic, button.text),
        &m_chart);

    // The wider of table and button decides: a table of 200 by 60 over a button 24 high gives a
    // box of 210 by 94, the height being 3 + 60 + 2 + 24 + 5.
    const int width = std::max(qCeil(tableSize.width()), buttonSize.width()) + 2 * kMarginSide;
    const int height =
        kMarginTop + qCeil(tableSize.height()) + kSpacing + buttonSize.height() + kMarginBottom;
    // Relative to the box's own corner, so it holds wherever the box is placed; CopyButtonRect
    // moves it to chart pixels.
    m_copyRect = QRectF(QPointF(width - kMarginSide - buttonSize.width(),
                                height - kMarginBottom - buttonSize.height()),
                        buttonSize);
    button.rect = m_copyRect.toRect();

    m_boxPicture = QPixmap(QSize(width, height) * pixelRatio);
    m_boxPicture.setDevicePixelRatio(pixelRatio);
    m_boxPicture.fill(Qt::transparent);
    QPainter painter(&m_boxPicture);
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(Qt::white);
    // The half pixel puts the middle of the one pixel outline inside the outermost pixels, so the
    // right and bottom edges are not cut off.
    painter.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    painter.drawPixmap(QPointF(kMarginSide, kMarginTop), table);
    style->drawControl(QStyle::CE_PushButton, &button, &painter, &m_chart);
}

QRectF ChartCursors::BoxRect() const {
    return m_boxRect;
}

QRectF ChartCursors::CopyButtonRect() const {
    return m_boxRect.isEmpty() ? QRectF() : m_copyRect.translated(m_boxRect.topLeft());
}

// In the plot's bottom right corner, clear of the axes.
QRectF ChartCursors::PlaceBox(const QRect& plot) const {
    const QSizeF size = m_boxPicture.deviceIndependentSize();
    // In a plot smaller than the box the left and top edges win, so the box's start stays in view:
    // with the plot from 50 to 249 and a box 210 wide, 249 - 210 - 4 = 35 gives way to 50.
    const QPointF at(std::max<double>(plot.left(), plot.right() - size.width() - 4),
                     std::max<double>(plot.top(), plot.bottom() - size.height() - 4));
    return {at, size};
}

double ChartCursors::selectTest(const QPointF&, bool, QVariant*) const {
    // A negative distance tells QCustomPlot that the click missed the item.
    return -1;
}

void ChartCursors::draw(QCPPainter* painter) {
    const QRect plot = clipRect();
    // The order matters: the box's place depends on its picture's size, the cursors' letters avoid
    // the box's place, and the box is painted last to cover the lines. DrawCursors reads the first
    // series, so it needs at least one sample.
    UpdateBox(parentPlot()->bufferDevicePixelRatio());
    m_boxRect = PlaceBox(plot);
    if (SampleCount() > 0) DrawCursors(painter, plot);
    painter->drawPixmap(m_boxRect.topLeft(), m_boxPicture);
}

void ChartCursors::DrawCursors(QCPPainter* painter, const QRect& plot) {
    painter->setAntialiasing(false);
    for (const Cursor cursor : {Cursor::A, Cursor::B}) {
        const auto sample = static_cast<double>(At(cursor));
        const double x = std::round(m_chart.xAxis->coordToPixel(
            m_chart.Series().front()->Store().XAt(static_cast<std::size_t>(sample))));
        const QColor colour = cursor == Cursor::A ? kColourA : kColourB;
        // A filled rectangle rather than a line: the raster engine fills it row by row, where
        // it would blend a vertical line pixel by pixel.
        const double width = cursor == m_active ? 2 : 1;
        // At x = 100 the active cursor fills 99 to 101 and the other 100 to 101.
        painter->fillRect(QRectF(x - std::floor(width / 2), plot.top(), width, plot.height()),
                          colour);
        // At the foot of the line, or above the box where that covers the foot.
        QRectF letter(x + 3, plot.bottom() - 18, 16, 16);
        if (letter.intersects(m_boxRect)) letter.moveBottom(m_boxRect.top() - 2);
        painter->setPen(colour);
        painter->drawStaticText(letter.topLeft(), cursor == Cursor::A ? m_letterA : m_letterB);
    }
}

std::optional<ChartCursors::Cursor> ChartCursors::CursorNear(QPoint pixel) const {
    if (SampleCount() == 0 || !m_chart.axisRect()->rect().contains(pixel)) return std::nullopt;
    std::optional<Cursor> nearest;
    double best = kGrip;
    // A comes last and wins a tie through the <= below: with both cursors on one sample, a press
    // takes A. The same comparison lets a press exactly kGrip away still count.
    for (const Cursor cursor : {Cursor::B, Cursor::A}) {
        const double x =
            m_chart.xAxis->coordToPixel(m_chart.Series().front()->Store().XAt(At(cursor)));
        const double distance = std::abs(x - pixel.x());
        if (distance <= best) {
            best = distance;
            nearest = cursor;
        }
    }
    return nearest;
}

bool ChartCursors::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_chart || !m_shown) return false;
    // The box is asked first, so a press on it never takes a cursor whose line runs beneath. The
    // first handler to return true ends the search and keeps the event from the chart.
    return BoxEvent(event) || MouseEvent(event) || KeyEvent(event);
}

// A press on the box stays there: on its button it copies the figures, elsewhere it neither
// takes a cursor nor starts a zoom rectangle under the box.
bool ChartCursors::BoxEvent(QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (!m_boxRect.contains(mouse->position())) return false;
    // Qt sends the second press of a double click as MouseButtonDblClick, so a double click on the
    // button copies once.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        m_copyEnabled && CopyButtonRect().contains(mouse->position()))
        Copy();
    return true;
}

// A press on a cursor's line takes it instead of starting a zoom rectangle.
bool ChartCursors::MouseEvent(QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton) return false;
        // Set anew by each left press, and empty when no line is near; the press then goes on to
        // the chart.
        m_dragged = CursorNear(at);
        if (m_dragged) m_active = *m_dragged;
        return m_dragged.has_value();
    }
    if (!m_dragged) return false;
    // A release places the cursor too, so it ends where the button was let go. Only the X counts,
    // and a pointer beyond the samples gives the nearest one.
    PlaceAt(*m_dragged, m_chart.xAxis->pixelToCoord(at.x()));
    if (type == QEvent::MouseButtonRelease) m_dragged.reset();
    return true;
}

bool ChartCursors::KeyEvent(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    // Matches the platform's own copy shortcut. Keys not handled here return false and stay with
    // the chart.
    if (press->matches(QKeySequence::Copy)) {
        Copy();
        return true;
    }
    const int key = press->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
    Step(key == Qt::Key_Left ? -1 : 1);
    return true;
}

}  // namespace pidterm
