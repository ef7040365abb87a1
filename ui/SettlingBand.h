#pragma once

#include <QString>

#include "SettingsStore.h"
#include "StepResponseSettings.h"

namespace pidterm {

/// The settling band of the step reports, as the operator keeps it in the settings: a share of
/// the step in percent, and the least half width in degrees (the reading's resolution and
/// noise). A value missing, not a number or out of range leaves the default in its place.
struct SettlingBand {
    static const QString kPercentKey;  // "stepReport/bandPercent", (0, 50]; 2 by default
    static const QString kMinimumKey;  // "stepReport/bandMinimum", [0, 50] degrees; 0.5

    static StepResponseSettings From(const SettingsStore& settings);
};

}  // namespace pidterm
