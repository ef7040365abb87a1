#pragma once

#include <functional>
#include <optional>

#include "AlarmSettings.h"
#include "AlarmsDialog.h"
#include "SettingsStore.h"

class QWidget;

namespace pidterm {

/// The alarms the operator chose, kept in the settings store from one run to the next and
/// applied at once; a command line's alarms hold for the session only.
class AlarmChoice {
public:
    using Apply = std::function<void(const AlarmSettings&)>;

    /// Reads the stored choice (the defaults, all off, where there is none) and applies it, or
    /// `session` instead when given, without storing it. `dialog` and `settings` must outlive
    /// this.
    AlarmChoice(SettingsStore& settings, AlarmsDialog& dialog, Apply apply,
                const std::optional<AlarmSettings>& session = std::nullopt);

    /// "Alarms…": an answer is stored and applied, a cancel changes nothing.
    void Choose(QWidget* parent);
    const AlarmSettings& Current() const { return m_current; }

    /// The stored settings; invalid or missing figures fall back to the defaults.
    static AlarmSettings Load(const SettingsStore& settings);
    static void Store(SettingsStore& settings, const AlarmSettings& alarms);

private:
    SettingsStore& m_settings;
    AlarmsDialog& m_dialog;
    Apply m_apply;
    AlarmSettings m_current;
};

}  // namespace pidterm
