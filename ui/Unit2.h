#pragma once

#include <functional>
#include <memory>

#include "ChartMenu.h"
#include "OuterSizedWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class SetPointMarks;
class StoreGraph;

/// The temperature graph window T_Form: a title and a chart with one red line, no legend, the
/// set point reference behind it and a readout under the pointer. Created hidden; closing it
/// only hides it, keeping its points.
class TT_Form final : public OuterSizedWindow {
    Q_OBJECT

public:
    explicit TT_Form(QWidget* parent = nullptr);
    ~TT_Form() override;

    /// The set point line and the regulation range band on Chart1.
    SetPointMarks& References() { return *m_setPoint; }

    /// Gives the chart its context menu; `services` must outlive the window.
    void AttachChartMenu(const ChartMenu::Services& services);
    /// Null until attached.
    ChartMenu* ContextMenu() const { return m_chartMenu.get(); }

    /// What closing the window does besides hiding it.
    void SetFormCloseHandler(std::function<void()> handler) { m_formClose = std::move(handler); }

    QLabel* Label1 = nullptr;
    GraphChart* Chart1 = nullptr;
    StoreGraph* Series1 = nullptr;  ///< the measured temperature

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormClose();

    std::function<void()> m_formClose;
    std::unique_ptr<ChartMenu> m_chartMenu;
    std::unique_ptr<SetPointMarks> m_setPoint;
};

}  // namespace pidterm
