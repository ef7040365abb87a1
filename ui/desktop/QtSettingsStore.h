#pragma once

#include "SettingsStore.h"

namespace pidterm {

/// The settings of the real program, in QSettings' place for the application (on Linux
/// ~/.config/pidterm/pidterm.conf, on Windows the registry under the user's key).
class QtSettingsStore final : public SettingsStore {
public:
    bool Flag(const QString& key, bool fallback) const override;
    void SetFlag(const QString& key, bool value) override;
    std::optional<double> Number(const QString& key) const override;
    void SetNumber(const QString& key, double value) override;
};

}  // namespace pidterm
