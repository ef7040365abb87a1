#include "ChartReadout.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStringList>
#include <optional>

#include "GraphChart.h"
#include "NearestPoint.h"
#include "SamplingPeriod.h"
#include "StoreGraph.h"

namespace pidterm {

namespace {

// A sample's number counts sampling periods; exact in double for any count a run reaches.
constexpr double kPeriodMs = static_cast<double>(kSamplingPeriod.count());

// How far from the pointer the label sits, so the pointer never covers it.
constexpr QPoint kOffset{14, 14};

QString Value(double y, int decimals) {
    return decimals < 0 ? QString::number(y, 'g', QLocale::FloatingPointShortest)
                        : QString::number(y, 'f', decimals);
}

}  // namespace

ChartReadout::ChartReadout(GraphChart& chart, std::vector<Line> lines)
    : QObject(&chart), m_chart(chart), m_lines(std::move(lines)), m_label(new QLabel(&chart)) {
    m_label->setObjectName(QStringLiteral("Readout"));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(255, 255, 225, 235); border: 1px solid #a0a0a0; "
                       "padding: 2px; }"));
    m_label->hide();
    chart.setMouseTracking(true);  // moves without a pressed button reach the chart
    chart.installEventFilter(this);
    connect(&chart, &QCustomPlot::afterReplot, this, &ChartReadout::FollowAgain);
}

// The view may have scrolled under a pointer that stood still: new points came in while the
// view follows them, or a wheel turn zoomed.
void ChartReadout::FollowAgain() {
    if (m_label->isVisible()) Follow(m_pointer);
}

bool ChartReadout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_chart) return false;
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons() == Qt::NoButton) {
                Follow(move->position().toPoint());
            } else {
                m_label->hide();
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::Leave:
        case QEvent::Hide:
            m_label->hide();
            break;
        default:
            break;
    }
    return false;  // the chart handles every event as before
}

void ChartReadout::Follow(QPoint pointer) {
    m_pointer = pointer;
    const QString text = m_chart.axisRect()->rect().contains(pointer)
                             ? TextAt(m_chart.xAxis->pixelToCoord(pointer.x()))
                             : QString();
    if (text.isEmpty()) {
        m_label->hide();
        return;
    }
    m_label->setText(text);
    m_label->adjustSize();
    PlaceBeside(pointer);
    m_label->show();
    m_label->raise();
}

// The sample is the one nearest `x` in the first series that has points; the series are fed
// together, so the others hold the same sample numbers.
QString ChartReadout::TextAt(double x) const {
    std::optional<double> sample;
    for (const StoreGraph* series : m_chart.Series()) {
        if (const auto index = NearestPoint(series->Store(), x)) {
            sample = series->Store().XAt(*index);
            break;
        }
    }
    if (!sample) return {};

    QStringList rows{QStringLiteral("Sample %1").arg(QString::number(*sample, 'f', 0)),
                     TimeText(*sample)};
    const auto& series = m_chart.Series();
    for (std::size_t i = 0; i < series.size() && i < m_lines.size(); ++i) {
        const std::optional<double> y = YAtX(series[i]->Store(), *sample);
        rows << QStringLiteral("%1: %2").arg(
            m_lines[i].name, y ? Value(*y, m_lines[i].decimals) : QStringLiteral("–"));
    }
    return rows.join(QLatin1Char('\n'));
}

// Since the run's first sample.
QString ChartReadout::TimeText(double sample) const {
    double seconds = sample * kPeriodMs / 1000;
    if (m_times != nullptr && sample >= 0 && sample < static_cast<double>(m_times->Size())) {
        seconds = m_times->TimeAt(static_cast<std::size_t>(sample)) - m_times->TimeAt(0);
    }
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 1);
}

// Below and right of the pointer, or on the other side where the chart's edge would cut it.
void ChartReadout::PlaceBeside(QPoint pointer) {
    const QSize size = m_label->size();
    QPoint at = pointer + kOffset;
    if (at.x() + size.width() > m_chart.width()) at.rx() = pointer.x() - kOffset.x() - size.width();
    if (at.y() + size.height() > m_chart.height())
        at.ry() = pointer.y() - kOffset.y() - size.height();
    m_label->move(at);
}

}  // namespace pidterm
