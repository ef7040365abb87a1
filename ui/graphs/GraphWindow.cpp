#include "GraphWindow.h"

#include <QCloseEvent>
#include <QLabel>

#include "ChartCursors.h"
#include "ChartReadout.h"
#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "PanelFont.h"
#include "ReferenceCurve.h"
#include "TimelineMarks.h"

namespace pidterm {

GraphWindow::GraphWindow(QSize outerSize, QPoint position, QWidget* parent)
    : OuterSizedWindow(outerSize, position, parent, kGraphWindowFlags) {
    setFont(PanelFont(11, false));
}

GraphWindow::~GraphWindow() = default;

void GraphWindow::SetMenuTarget(GraphChart& chart, QStringList exportTitles) {
    m_menuChart = &chart;
    m_exportTitles = std::move(exportTitles);
    // In the free strip under the chart, where it covers neither the curve nor its readout.
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("RecordingNotice"));
    const QRect area = chart.geometry();
    m_notice->setGeometry(area.left(), area.bottom() + 6, area.width(), 24);
    m_notice->hide();
}

// Made at the first lost link kept, so that the window holds only its own controls until then.
void GraphWindow::ShowLinkNotice(const QString& notice) {
    if (m_menuChart == nullptr) return;
    if (m_linkNotice == nullptr) {
        if (notice.isEmpty()) return;
        // In the strip between the heading and the chart, so that it never hides the
        // recording's notice under the chart.
        m_linkNotice = new QLabel(this);
        m_linkNotice->setObjectName(QStringLiteral("LinkNotice"));
        const QRect area = m_menuChart->geometry();
        m_linkNotice->setGeometry(area.left(), area.top() - 23, area.width(), 22);
    }
    m_linkNotice->setText(notice);
    m_linkNotice->setVisible(!notice.isEmpty());
}

QString GraphWindow::LinkNotice() const {
    return m_linkNotice != nullptr ? m_linkNotice->text() : QString();
}

void GraphWindow::ShowRecordingNotice(const QString& notice) {
    if (m_notice == nullptr) return;
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
}

QString GraphWindow::RecordingNotice() const {
    return m_notice != nullptr ? m_notice->text() : QString();
}

void GraphWindow::AttachChartMenu(const ChartMenu::Services& services) {
    if (m_menuChart == nullptr) return;
    m_chartMenu = std::make_unique<ChartMenu>(*m_menuChart, m_exportTitles, services, m_comparison);
}

void GraphWindow::AttachTimeline(const RunTimeline& timeline) {
    if (m_menuChart == nullptr || m_markers != nullptr) return;
    m_markers = new TimelineMarks(*m_menuChart, timeline);
    if (m_comparison != nullptr) m_comparison->SetStartMarks(m_markers);
    m_menuChart->SetCursors(new ChartCursors(*m_menuChart, m_exportTitles, timeline.Times()));
    if (auto* readout = m_menuChart->findChild<ChartReadout*>()) {
        readout->SetSampleTimes(&timeline.Times());
    }
}

void GraphWindow::TimelineChanged() {
    if (m_menuChart != nullptr) m_menuChart->PointsChanged();
}

void GraphWindow::AbandonExport() {
    if (m_chartMenu) m_chartMenu->AbandonExport();
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    OuterSizedWindow::closeEvent(event);  // hides the window; it and its points remain
}

void GraphWindow::FormClose() {
    if (m_formClose) m_formClose();
}

}  // namespace pidterm
