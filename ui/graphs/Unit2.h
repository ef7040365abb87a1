#pragma once

#include <memory>

#include "GraphWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class ReferenceCurve;
class SetPointMarks;
class StepReportBoxes;
class StoreGraph;

/// The temperature graph window T_Form: a title and a chart with one red line, no legend, the
/// set point reference behind it, room for a recorded run's temperature under it, and a readout
/// under the pointer. Created hidden; closing it
/// only hides it, keeping its points.
class TT_Form final : public GraphWindow {
    Q_OBJECT

public:
    explicit TT_Form(QWidget* parent = nullptr);
    ~TT_Form() override;

    /// Also draws the set point and regulation range in force for each sample, from the
    /// timeline's set point history.
    void AttachTimeline(const RunTimeline& timeline) override;

    /// The set point line and the regulation range band on Chart1; null until a timeline is
    /// attached.
    const SetPointMarks* References() const { return m_setPoint; }
    /// The step-response reports beside the set point changes; null until a timeline is
    /// attached.
    StepReportBoxes* Reports() const { return m_reports; }
    /// A recorded run's temperature under Series1, to compare with.
    ReferenceCurve& Comparison() { return *m_comparison; }

    QLabel* Label1 = nullptr;
    GraphChart* Chart1 = nullptr;
    StoreGraph* Series1 = nullptr;  ///< the measured temperature

private:
    SetPointMarks* m_setPoint = nullptr;   // owned by Chart1
    StepReportBoxes* m_reports = nullptr;  // owned by Chart1
    std::unique_ptr<ReferenceCurve> m_comparison;
};

}  // namespace pidterm
