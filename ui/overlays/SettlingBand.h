#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "SettingsStore.h"
#include "StepResponseSettings.h"

class QWidget;

namespace pidterm {

/// The settling band of the step reports, as the operator keeps it in the settings: a share of
/// the step in percent, and the least half width in degrees (the reading's resolution and
/// noise). A value missing, not a number or out of range leaves the default in its place.
struct SettlingBand {
    static const QString kPercentKey;  // "stepReport/bandPercent", (0, 50]; 2 by default
    static const QString kMinimumKey;  // "stepReport/bandMinimum", [0, 50] degrees; 0.5

    static StepResponseSettings From(const SettingsStore& settings);
    /// Keeps the band of `band` (its other settings are not the operator's).
    static void Store(SettingsStore& settings, const StepResponseSettings& band);
    /// Whether a value lies in its range above.
    static bool ValidPercent(double percent);
    static bool ValidMinimum(double minimum);
};

/// Asks the operator for a settling band, starting from `current`; nothing when cancelled.
class SettlingBandDialog {
public:
    virtual ~SettlingBandDialog() = default;
    virtual std::optional<StepResponseSettings> Ask(QWidget* parent,
                                                    const StepResponseSettings& current) = 0;
};

/// The graphs' "Settling band…": the band kept in the settings, handed to `apply` when made
/// (read from the settings) and whenever the operator chooses another. `settings` and `dialog`
/// must outlive it.
class SettlingBandChoice {
public:
    using Apply = std::function<void(const StepResponseSettings&)>;

    SettlingBandChoice(SettingsStore& settings, SettlingBandDialog& dialog, Apply apply);

    /// Asks through the dialog; an answer is kept and applied, a cancel changes nothing.
    void Choose(QWidget* parent);
    const StepResponseSettings& Current() const { return m_current; }

private:
    SettingsStore& m_settings;
    SettlingBandDialog& m_dialog;
    Apply m_apply;
    StepResponseSettings m_current;
};

}  // namespace pidterm
