#pragma once

#include <qcustomplot.h>
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QStringList>
#include <vector>

#include "StepResponse.h"

namespace pidterm {

class GraphChart;

/// The step-response report of each set point change in a box beside its marker, below the
/// markers' labels: the step, rise time, overshoot, peak time, settling time and steady-state
/// error, updated with each redraw while the response goes on. A click on a box folds it to its
/// first line or opens it again; the newest report starts open, earlier ones folded.
///
/// Only the reports whose change lies in the visible X range are drawn: O(log reports + reports
/// shown) per redraw.
class StepReportBoxes final : public QCPAbstractItem {
    Q_OBJECT

public:
    /// A box as drawn: its lines and where, in the chart's pixels.
    struct DrawnBox {
        std::size_t report;
        QStringList lines;
        QRectF box;
    };

    /// Adds the reports of `steps` to `chart`, which owns them; `steps` must outlive them.
    StepReportBoxes(GraphChart& chart, const StepResponse& steps);

    /// The lines of a report as a box shows them, the first one alone when folded.
    static QStringList Lines(const StepReport& report, bool folded);

    /// Folds an open report's box or opens a folded one.
    void Toggle(std::size_t report);
    bool Folded(std::size_t report) const;

    /// The boxes of the last redraw.
    const std::vector<DrawnBox>& DrawnBoxes() const { return m_drawn; }

    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF Place(double markerX, const QStringList& lines, const QRect& plot) const;
    void DrawBox(QCPPainter* painter, const QRectF& box, const QStringList& lines);
    const QStaticText& LineText(const QString& line) const;

    GraphChart& m_chart;
    const StepResponse& m_steps;
    QFont m_font;
    // Laid-out lines kept by their text; filled while drawing.
    mutable QHash<QString, QStaticText> m_lines;
    // Per report: whether the operator toggled it from how it starts.
    std::vector<bool> m_toggled;
    std::vector<DrawnBox> m_drawn;
};

}  // namespace pidterm
