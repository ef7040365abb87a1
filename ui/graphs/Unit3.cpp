/*
 * Builds the window that plots the three PID constituents on one chart. The series, the readout's
 * lines and the export titles are matched by position, so a series added or moved must change in
 * all three lists. No timeline work is added here; the base class does it on the chart handed over
 * last.
 */
#include "Unit3.h"

#include <QLabel>

#include "ChartReadout.h"
#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "StoreGraph.h"

namespace pidterm {

TPID_Form::TPID_Form(QWidget* parent) : GraphWindow({905, 605}, {297, 317}, parent) {
    setObjectName(QStringLiteral("PID_Form"));
    setWindowTitle(QStringLiteral("PID_Form"));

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
    // The names come from the series themselves, so they cannot differ from those given above.
    new ChartReadout(*Chart1,
                     {{Series1->name(), -1}, {Series2->name(), -1}, {Series3->name(), -1}});
    SetMenuTarget(*Chart1, {QStringLiteral("proportional"), QStringLiteral("integral"),
                            QStringLiteral("differential")});
}

}  // namespace pidterm
