#pragma once

#include <functional>
#include <memory>

#include "ChartMenu.h"
#include "OuterSizedWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class StoreGraph;

/// The PID constituents graph window PID_Form: a title and a chart with the proportional (red),
/// integral (blue) and derivative (green) lines, a legend on the right and a readout under the
/// pointer. Created hidden; closing it only hides it, keeping its points.
class TPID_Form final : public OuterSizedWindow {
    Q_OBJECT

public:
    explicit TPID_Form(QWidget* parent = nullptr);

    /// Gives the chart its context menu; `services` must outlive the window.
    void AttachChartMenu(const ChartMenu::Services& services);
    /// Null until attached.
    ChartMenu* ContextMenu() const { return m_chartMenu.get(); }

    /// What closing the window does besides hiding it.
    void SetFormCloseHandler(std::function<void()> handler) { m_formClose = std::move(handler); }

    QLabel* StaticText1 = nullptr;
    GraphChart* Chart1 = nullptr;
    StoreGraph* Series1 = nullptr;  ///< "Proportional"
    StoreGraph* Series2 = nullptr;  ///< "Integral"
    StoreGraph* Series3 = nullptr;  ///< "Differential"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    std::function<void()> m_formClose;
    std::unique_ptr<ChartMenu> m_chartMenu;
};

}  // namespace pidterm
