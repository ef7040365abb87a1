#pragma once

#include "AlarmsDialog.h"

namespace pidterm {

/// The dialog box on the screen: each condition a tick box with its figures, the sound and the
/// safe set point, and a line saying what alarms are not.
class AlarmsDialogBox final : public AlarmsDialog {
public:
    std::optional<AlarmSettings> Ask(const AlarmSettings& current, QWidget* parent) override;
};

}  // namespace pidterm
