/*
 * Builds the temperature window: the chart and its red series come first, then the set point
 * marks, comparison curve and readout that are constructed on that chart.
 */
#include "Unit2.h"

#include <QLabel>

#include "ChartReadout.h"
#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "ReferenceCurve.h"
#include "SetPointMarks.h"
#include "StoreGraph.h"

namespace pidterm {

TT_Form::TT_Form(QWidget* parent) : GraphWindow({867, 598}, {326, 276}, parent) {
    setObjectName(QStringLiteral("T_Form"));
    setWindowTitle(QStringLiteral("T_Form"));

    Label1 =
        MakeGraphHeading(this, "Label1", QStringLiteral("Temperature Graph"), {64, 16, 665, 41});
    Chart1 = new GraphChart(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(24, 80, 809, 433);
    Series1 = Chart1->AddSeries(QStringLiteral("Series1"), kRed);
    m_setPoint = std::make_unique<SetPointMarks>(*Chart1);
    m_comparison = std::make_unique<ReferenceCurve>(*Chart1);
    new ChartReadout(*Chart1, {{QStringLiteral("Temperature"), 2}});
    SetMenuTarget(*Chart1, {QStringLiteral("temperature")});
    SetComparisonTarget(*m_comparison);
}

// Defined here, where the types held by the unique_ptr members are complete. Those members go
// before the base class deletes the child widgets, so the chart outlives the marks.
TT_Form::~TT_Form() = default;

}  // namespace pidterm
