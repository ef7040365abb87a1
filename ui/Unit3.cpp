/*
 * Builds the constituents window with its three series, legend and readout, and runs a settable
 * handler when the window closes. The constructor makes the chart, so AttachChartMenu can be
 * called at any time afterwards.
 */
#include "Unit3.h"

#include <QCloseEvent>
#include <QLabel>

#include "ChartReadout.h"
#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "PanelFont.h"
#include "StoreGraph.h"

namespace pidterm {

TPID_Form::TPID_Form(QWidget* parent)
    : OuterSizedWindow({905, 605}, {297, 317}, parent, kGraphWindowFlags) {
    setObjectName(QStringLiteral("PID_Form"));
    setWindowTitle(QStringLiteral("PID_Form"));
    setFont(PanelFont(11, false));

    StaticText1 = MakeGraphHeading(
        this, "StaticText1",
        QStringLiteral("Proportional, Integral, Derivative Constituents Graph"), {64, 16, 673, 49});
    Chart1 = new GraphChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(16, 80, 873, 449);
    Series1 = Chart1->AddSeries(QStringLiteral("Proportional"), kRed);
    Series2 = Chart1->AddSeries(QStringLiteral("Integral"), kBlue);
    Series3 = Chart1->AddSeries(QStringLiteral("Differential"), kGreen);
    Chart1->ShowLegendAtRight();
    // Taken from the series themselves, so the readout's names cannot drift from theirs.
    new ChartReadout(*Chart1,
                     {{Series1->name(), -1}, {Series2->name(), -1}, {Series3->name(), -1}});
}

void TPID_Form::AttachChartMenu(const ChartMenu::Services& services) {
    // The titles follow the order in which the series were added: Series1, Series2, Series3.
    // Attaching again replaces the earlier menu.
    m_chartMenu = std::make_unique<ChartMenu>(
        *Chart1,
        QStringList{QStringLiteral("proportional"), QStringLiteral("integral"),
                    QStringLiteral("differential")},
        services);
}

void TPID_Form::closeEvent(QCloseEvent* event) {
    // Called before the base class handles the event, so the handler runs ahead of the hiding.
    FormClose();
    OuterSizedWindow::closeEvent(event);  // hides the window; it and its points remain
}

void TPID_Form::FormClose() {
    // Having no handler is allowed; calling an empty std::function would throw.
    if (m_formClose) m_formClose();
}

}  // namespace pidterm
