/*
 * Gives a graph window its font, its chart's context menu and a handler that runs on closing.
 * SetMenuTarget has to come before AttachChartMenu, which otherwise leaves the window without a
 * menu.
 */
#include "GraphWindow.h"

#include <QCloseEvent>

#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "PanelFont.h"

namespace pidterm {

GraphWindow::GraphWindow(QSize outerSize, QPoint position, QWidget* parent)
    : OuterSizedWindow(outerSize, position, parent, kGraphWindowFlags) {
    setFont(PanelFont(11, false));
}

GraphWindow::~GraphWindow() = default;

void GraphWindow::SetMenuTarget(GraphChart& chart, QStringList exportTitles) {
    m_menuChart = &chart;
    m_exportTitles = std::move(exportTitles);
}

void GraphWindow::AttachChartMenu(const ChartMenu::Services& services) {
    if (m_menuChart == nullptr) return;
    m_chartMenu = std::make_unique<ChartMenu>(*m_menuChart, m_exportTitles, services);
}

void GraphWindow::AbandonExport() {
    if (m_chartMenu) m_chartMenu->AbandonExport();
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    // The handler runs before the base class carries out the close.
    FormClose();
    OuterSizedWindow::closeEvent(event);  // hides the window; it and its points remain
}

void GraphWindow::FormClose() {
    // An empty std::function would throw when called.
    if (m_formClose) m_formClose();
}

}  // namespace pidterm
