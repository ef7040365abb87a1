/*
 * Sets up the temperature window in two stages: the constructor makes what needs no data, and
 * AttachTimeline later adds the marks and reports of a run. The chart is made before the curve,
 * readout and marks because each is built on it. The menu and timeline code of the base class acts
 * only on the chart and curve handed over at the constructor's end.
 */
#include "Unit2.h"

#include <QLabel>

#include "ChartReadout.h"
#include "GraphChart.h"
#include "GraphWindowStyle.h"
#include "ReferenceCurve.h"
#include "RunTimeline.h"
#include "SetPointMarks.h"
#include "StepReportBoxes.h"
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
    m_comparison = std::make_unique<ReferenceCurve>(*Chart1);
    new ChartReadout(*Chart1, {{QStringLiteral("Temperature"), 2}});
    SetMenuTarget(*Chart1, {QStringLiteral("temperature")});
    SetComparisonTarget(*m_comparison);
}

// The reference curve, a member, is destroyed first, while the chart it was built on still exists
// as a child of the window.
TT_Form::~TT_Form() = default;

void TT_Form::AttachTimeline(const RunTimeline& timeline) {
    // A repeated call ends here, before the base class is reached.
    if (m_setPoint != nullptr) return;
    m_setPoint = new SetPointMarks(*Chart1, timeline.SetPoints());
    Chart1->SetReferenceSpanSource([marks = m_setPoint] { return marks->Span(); });
    m_reports = new StepReportBoxes(*Chart1, timeline.Steps());
    // Refers to the steps inside the timeline, so the text reflects the reports present when it is
    // asked for.
    Chart1->SetStepReportSource([&steps = timeline.Steps()] {
        std::string text;
        for (const StepReport& report : steps.Reports()) {
            if (!text.empty()) text += '\n';
            text += StepReportText(report);
        }
        return text;
    });
    GraphWindow::AttachTimeline(timeline);
}

}  // namespace pidterm
