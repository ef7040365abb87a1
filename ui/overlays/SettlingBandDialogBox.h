#pragma once

#include "SettlingBand.h"

namespace pidterm {

/// The real program's settling band dialog: the share of the step in percent and the least half
/// width in degrees, in spin boxes kept to their ranges, with OK and Cancel.
class SettlingBandDialogBox final : public SettlingBandDialog {
public:
    std::optional<StepResponseSettings> Ask(QWidget* parent,
                                            const StepResponseSettings& current) override;
};

}  // namespace pidterm
