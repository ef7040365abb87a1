#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <vector>

#include "SampleTimes.h"

class QLabel;

namespace pidterm {

class GraphChart;

/// A readout that follows the pointer over a chart's plot area: a small label beside it shows
/// the sample nearest the pointer's X, its time since the run's first sample (real seconds from
/// the sample times, a pause included; a sampling period per sample without them) and the value
/// of each series there, read exactly from the series' stores in O(log N). It works when the
/// pointer moves and when the chart is redrawn while it shows, so that it keeps to the point under
/// the pointer as the view scrolls. A pressed button (a zoom or scroll under way), leaving the
/// plot area or an empty chart hides it.
class ChartReadout final : public QObject {
    Q_OBJECT

public:
    /// How one series' value reads.
    struct Line {
        QString name;
        int decimals;  ///< digits after the decimal point; -1: as many as the value needs
    };

    /// Watches `chart`, which owns the readout; `lines` describe chart.Series() in their order.
    ChartReadout(GraphChart& chart, std::vector<Line> lines);

    /// The real time of each sample, numbered as the chart's X; null for a sampling period per
    /// sample. `times` must outlive the readout.
    void SetSampleTimes(const SampleTimes* times) { m_times = times; }

    /// The label shown, for tests; null never.
    const QLabel* Label() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QPoint pointer);
    void FollowAgain();
    QString TextAt(double x) const;
    QString TimeText(double sample) const;
    void PlaceBeside(QPoint pointer);

    GraphChart& m_chart;
    std::vector<Line> m_lines;
    QLabel* m_label;
    const SampleTimes* m_times = nullptr;
    QPoint m_pointer;
};

}  // namespace pidterm
