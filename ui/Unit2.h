#pragma once

#include <memory>

#include "GraphWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class ReferenceCurve;
class SetPointMarks;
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

    /// The set point line and the regulation range band on Chart1.
    SetPointMarks& References() { return *m_setPoint; }
    /// A recorded run's temperature under Series1, to compare with.
    ReferenceCurve& Comparison() { return *m_comparison; }

    QLabel* Label1 = nullptr;
    GraphChart* Chart1 = nullptr;
    StoreGraph* Series1 = nullptr;  ///< the measured temperature

private:
    std::unique_ptr<SetPointMarks> m_setPoint;
    std::unique_ptr<ReferenceCurve> m_comparison;
};

}  // namespace pidterm
