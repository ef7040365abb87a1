/*
 * Reads the settling band from the settings store, judging each figure on its own, so a bad one
 * does not discard the other.
 */
#include "SettlingBand.h"

#include <cmath>

namespace pidterm {

const QString SettlingBand::kPercentKey = QStringLiteral("stepReport/bandPercent");
const QString SettlingBand::kMinimumKey = QStringLiteral("stepReport/bandMinimum");

StepResponseSettings SettlingBand::From(const SettingsStore& settings) {
    StepResponseSettings band;
    const std::optional<double> percent = settings.Number(kPercentKey);
    // Stored in percent but used as a fraction: 2 becomes 0.02. A NaN fails both comparisons.
    if (percent && *percent > 0 && *percent <= 50) band.bandFraction = *percent / 100;
    const std::optional<double> minimum = settings.Number(kMinimumKey);
    if (minimum && *minimum >= 0 && *minimum <= 50) band.bandMinimum = *minimum;
    return band;
}

}  // namespace pidterm
