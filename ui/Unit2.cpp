#include "Unit2.h"

#include <QCloseEvent>
#include <QLabel>

#include "ChartReadout.h"
#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "PanelFont.h"
#include "SetPointMarks.h"
#include "StoreGraph.h"

namespace pidterm {

TT_Form::TT_Form(QWidget* parent)
    : OuterSizedWindow({867, 598}, {326, 276}, parent, kGraphWindowFlags) {
    setObjectName(QStringLiteral("T_Form"));
    setWindowTitle(QStringLiteral("T_Form"));
    setFont(PanelFont(11, false));

    Label1 =
        MakeGraphHeading(this, "Label1", QStringLiteral("Temperature Graph"), {64, 16, 665, 41});
    Chart1 = new GraphChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(24, 80, 809, 433);
    Series1 = Chart1->AddSeries(QStringLiteral("Series1"), kRed);
    m_setPoint = std::make_unique<SetPointMarks>(*Chart1);
    new ChartReadout(*Chart1, {{QStringLiteral("Temperature"), 2}});
}

void TT_Form::AttachChartMenu(const ChartMenu::Services& services) {
    m_chartMenu =
        std::make_unique<ChartMenu>(*Chart1, QStringList{QStringLiteral("temperature")}, services);
}
TT_Form::~TT_Form() = default;

void TT_Form::closeEvent(QCloseEvent* event) {
    FormClose();
    OuterSizedWindow::closeEvent(event);  // hides the window; it and its points remain
}

void TT_Form::FormClose() {
    if (m_formClose) m_formClose();
}

}  // namespace pidterm
