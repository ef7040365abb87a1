#pragma once

#include "GraphWindow.h"

class QLabel;

namespace pidterm {

class GraphChart;
class StoreGraph;

/// The PID constituents graph window PID_Form: a title and a chart with the proportional (red),
/// integral (blue) and derivative (green) lines, a legend on the right and a readout under the
/// pointer. Created hidden; closing it only hides it, keeping its points.
class TPID_Form final : public GraphWindow {
    Q_OBJECT

public:
    explicit TPID_Form(QWidget* parent = nullptr);

    QLabel* StaticText1 = nullptr;
    GraphChart* Chart1 = nullptr;
    StoreGraph* Series1 = nullptr;  ///< "Proportional"
    StoreGraph* Series2 = nullptr;  ///< "Integral"
    StoreGraph* Series3 = nullptr;  ///< "Differential"
};

}  // namespace pidterm
