/*
 * Carries two figures, a percentage and a minimum, between the settings store and the
 * step-response settings in use. The percentage is stored as such but held as a fraction. Loading
 * at construction and an accepted dialog answer pass the same range checks, and both end in the
 * apply callback.
 */
#include "SettlingBand.h"

namespace pidterm {

const QString SettlingBand::kPercentKey = QStringLiteral("stepReport/bandPercent");
const QString SettlingBand::kMinimumKey = QStringLiteral("stepReport/bandMinimum");

StepResponseSettings SettlingBand::From(const SettingsStore& settings) {
    StepResponseSettings band;
    const std::optional<double> percent = settings.Number(kPercentKey);
    // Each value is checked by itself, so a bad percentage doesn't discard a good minimum: a
    // stored 5 gives 0.05, while 0 or 60 leaves the default fraction.
    if (percent && ValidPercent(*percent)) band.bandFraction = *percent / 100;
    const std::optional<double> minimum = settings.Number(kMinimumKey);
    if (minimum && ValidMinimum(*minimum)) band.bandMinimum = *minimum;
    return band;
}

void SettlingBand::Store(SettingsStore& settings, const StepResponseSettings& band) {
    settings.SetNumber(kPercentKey, band.bandFraction * 100);
    settings.SetNumber(kMinimumKey, band.bandMinimum);
}

bool SettlingBand::ValidPercent(double percent) {
    return percent > 0 && percent <= 50;  // false for NaN
}

bool SettlingBand::ValidMinimum(double minimum) {
    return minimum >= 0 && minimum <= 50;
}

SettlingBandChoice::SettlingBandChoice(SettingsStore& settings, SettlingBandDialog& dialog,
                                       Apply apply)
    : m_settings(settings),
      m_dialog(dialog),
      m_apply(std::move(apply)),
      m_current(SettlingBand::From(settings)) {
    // Runs inside the constructor, so the callback must be ready to use by then.
    m_apply(m_current);
}

void SettlingBandChoice::Choose(QWidget* parent) {
    const std::optional<StepResponseSettings> chosen = m_dialog.Ask(parent, m_current);
    if (!chosen) return;
    StepResponseSettings band = m_current;
    band.bandFraction = chosen->bandFraction;
    band.bandMinimum = chosen->bandMinimum;
    if (!SettlingBand::ValidPercent(band.bandFraction * 100) ||
        !SettlingBand::ValidMinimum(band.bandMinimum))
        return;
    // Set before the callback runs, so Current() already gives the new band there.
    m_current = band;
    SettlingBand::Store(m_settings, m_current);
    m_apply(m_current);
}

}  // namespace pidterm
