#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "ChartMenu.h"
#include "OuterSizedWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class ReferenceCurve;
class RunTimeline;
class TimelineMarks;

/// What the two graph windows share: a title bar with the system menu and the close box only,
/// closing that only hides the window (its points remain) after telling the control panel, and
/// the context menu of its chart.
class GraphWindow : public OuterSizedWindow {
public:
    /// What closing the window does besides hiding it.
    void SetFormCloseHandler(std::function<void()> handler) { m_formClose = std::move(handler); }

    /// Gives the chart its context menu; `services` must outlive the window.
    void AttachChartMenu(const ChartMenu::Services& services);
    /// Null until attached.
    ChartMenu* ContextMenu() const { return m_chartMenu.get(); }

    /// Draws the markers of `timeline` on the chart, gives its readout the real time of each
    /// sample and the chart its cursors; `timeline` must outlive the window. Once only.
    virtual void AttachTimeline(const RunTimeline& timeline);

    /// Refits and redraws the chart after the timeline changed without a point coming or going.
    void TimelineChanged();

    /// Gives up the chart's export under way, if any, leaving no file (ChartMenu::AbandonExport).
    void AbandonExport();

    /// Shows `notice` as a plain line under the chart; an empty one hides it.
    void ShowRecordingNotice(const QString& notice);
    /// The notice shown, empty when none.
    QString RecordingNotice() const;
    /// Shows the lost link's notice as a line above the chart; an empty one hides it.
    void ShowLinkNotice(const QString& notice);
    /// The lost link's notice shown, empty when none.
    QString LinkNotice() const;

    /// The chart's markers; null until a timeline is attached.
    const TimelineMarks* Markers() const { return m_markers; }

protected:
    /// Placed at `position`, drawn for `outerSize` with its frame.
    GraphWindow(QSize outerSize, QPoint position, QWidget* parent);
    ~GraphWindow() override;

    /// The chart that the context menu and the timeline act on, and the CSV column title of each
    /// of its series.
    void SetMenuTarget(GraphChart& chart, QStringList exportTitles);
    /// The chart's reference curve, which the context menu offers to compare with a recording.
    void SetComparisonTarget(ReferenceCurve& curve) { m_comparison = &curve; }

    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    std::function<void()> m_formClose;
    GraphChart* m_menuChart = nullptr;
    TimelineMarks* m_markers = nullptr;
    QStringList m_exportTitles;
    ReferenceCurve* m_comparison = nullptr;
    std::unique_ptr<ChartMenu> m_chartMenu;
    QLabel* m_notice = nullptr;
    QLabel* m_linkNotice = nullptr;
};

}  // namespace pidterm
