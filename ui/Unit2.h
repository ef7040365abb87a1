#pragma once

#include <memory>

#include "GraphWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class SetPointMarks;
class StoreGraph;

/// The temperature graph window T_Form: a title and a chart with one red line, no legend, the
/// set point reference behind it and a readout under the pointer. Created hidden; closing it
/// only hides it, keeping its points.
class TT_Form final : public GraphWindow {
    Q_OBJECT

public:
    explicit TT_Form(QWidget* parent = nullptr);
    ~TT_Form() override;

    /// The set point line and the regulation range band on Chart1.
    SetPointMarks& References() { return *m_setPoint; }

    QLabel* Label1 = nullptr;
    GraphChart* Chart1 = nullptr;
    StoreGraph* Series1 = nullptr;  ///< the measured temperature

private:
    std::unique_ptr<SetPointMarks> m_setPoint;
};

}  // namespace pidterm
