#pragma once

#include <qcustomplot.h>
#include <QPoint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SeriesStore.h"

namespace pidterm {

class ChartCursors;
class StoreGraph;

/// A chart titled "TChart" on a white plot area whose axes follow its points: they span the
/// X and Y of all points, kept as points arrive, so fitting them costs nothing however many
/// there are. The mouse zooms (a rectangle dragged with the left button, or the wheel) and
/// scrolls (a drag with the right button) in both directions; from then on new points leave the
/// view alone, and a corner of the plot says so, until a double click makes it follow the points
/// again. A hidden chart is not
/// redrawn; showing it draws what it holds.
class GraphChart final : public QCustomPlot {
    Q_OBJECT

public:
    explicit GraphChart(QWidget* parent = nullptr);

    /// A new plain-line series of the chart, owned by it.
    StoreGraph* AddSeries(const QString& title, const QColor& colour);

    /// Shows the legend beside the plot, on its right.
    void ShowLegendAtRight();

    /// Called by the series when points come or go.
    void PointsChanged();

    /// Whether the axes follow the points (the operator has not zoomed or scrolled since).
    bool FollowsPoints() const { return m_followPoints; }

    /// Makes the axes follow the points again and redraws.
    void FollowPoints();

    /// Shows X from `lower` to `upper` with the series' points there, as a zoom by the operator
    /// would (the axes then stay until a double click), and redraws.
    void ShowSpan(double lower, double upper);

    /// Where a Y span comes from that the axes cover besides the points while they follow them
    /// (the set point bands), also before the first point, with a margin of at least a tenth of
    /// the Y range shown above and below it, so that a band never fills the plot; nothing for
    /// none. Asked at each fit of the axes, so it must be cheap. Redraws.
    using SpanSource = std::function<std::optional<SeriesStore::Extremes>()>;
    void SetReferenceSpanSource(SpanSource source);

    /// The notice in the plot's top right corner while the axes do not follow the points.
    static const QString kHeldNotice;
    /// Whether that notice is shown.
    bool ShowsHeldNotice() const;

    /// Points drawn under the series (a run to compare with) whose values within the X span of
    /// the series' points widen the automatic Y range; null for none. It must outlive the
    /// chart or be unset first. Redraws.
    void SetUnderlay(const SeriesStore* points);
    /// Lets go of the underlay without fitting or drawing anything again.
    void ForgetUnderlay() { m_underlay = nullptr; }

    const std::vector<StoreGraph*>& Series() const { return m_series; }

    /// The text its menu exports as the step report; empty when there is none yet.
    using TextSource = std::function<std::string()>;
    void SetStepReportSource(TextSource source) { m_stepReport = std::move(source); }
    /// Null when the chart has no step reports.
    const TextSource& StepReportSource() const { return m_stepReport; }

    /// The chart's cursors, which its menu shows and hides; null when it has none.
    ChartCursors* Cursors() const { return m_cursors; }
    /// Gives the chart its cursors, an item it owns.
    void SetCursors(ChartCursors* cursors) { m_cursors = cursors; }

    /// What a right click that does not drag does, given the pointer's global position; an
    /// empty handler does nothing.
    void SetContextMenuHandler(std::function<void(QPoint)> handler) {
        m_contextMenu = std::move(handler);
    }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void FitRanges();
    void WidenForUnderlay(double xLower, double xUpper, double& yLower, double& yUpper) const;
    void SetFollowing(bool follow);
    bool FollowScreenDensity();
    void ScrollBy(QPoint pixels);

    std::vector<StoreGraph*> m_series;
    const SeriesStore* m_underlay = nullptr;
    SpanSource m_referenceSpan;
    bool m_followPoints = true;
    QCPItemText* m_heldNotice = nullptr;
    ChartCursors* m_cursors = nullptr;
    TextSource m_stepReport;
    bool m_rightPressed = false;
    bool m_rightDragged = false;
    QPoint m_dragStart;
    QCPRange m_dragStartX;
    QCPRange m_dragStartY;
    std::function<void(QPoint)> m_contextMenu;
};

}  // namespace pidterm
