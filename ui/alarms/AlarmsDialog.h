#pragma once

#include <optional>

#include "AlarmSettings.h"

class QWidget;

namespace pidterm {

/// "Alarms…": asks for the alarm settings, starting from `current`.
class AlarmsDialog {
public:
    virtual ~AlarmsDialog() = default;

    /// The settings chosen (valid: AlarmSettings::Problem() is empty), or nothing when cancelled.
    virtual std::optional<AlarmSettings> Ask(const AlarmSettings& current, QWidget* parent) = 0;
};

}  // namespace pidterm
