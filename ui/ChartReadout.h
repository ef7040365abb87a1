#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <vector>

class QLabel;

namespace pidterm {

class GraphChart;

/// A readout that follows the pointer over a chart's plot area: a small label beside it shows
/// the sample nearest the pointer's X, its time since the run's first sample (a sampling period
/// per sample) and the value of each series there, read exactly from the series' stores in
/// O(log N). It works only when the pointer moves, never when points arrive. A pressed button (a
/// zoom or scroll under way), leaving the plot area or an empty chart hides it.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QPoint pointer);
    QString TextAt(double x) const;
    void PlaceBeside(QPoint pointer);

    GraphChart& m_chart;
    std::vector<Line> m_lines;
    QLabel* m_label;
};

}  // namespace pidterm
