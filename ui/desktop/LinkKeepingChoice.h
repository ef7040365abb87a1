#pragma once

#include <QString>
#include <array>
#include <functional>

#include "LinkKeeper.h"
#include "SettingsStore.h"

namespace pidterm {

/// The graphs' "After a lost link" choice: end pidterm (the default, as the program always did)
/// or reconnect and go on, and for how long to try before giving up. Kept in the settings from
/// one run to the next, as "Record runs" is, and handed to `apply` when made and at each change.
class LinkKeepingChoice {
public:
    static const QString kReconnectKey;      // "link/reconnect"; off when never set
    static const QString kGiveUpMinutesKey;  // "link/giveUpMinutes"; one of kGiveUpMinutes
    /// The times offered to go on trying, in minutes; 10 when none was chosen.
    static constexpr std::array<int, 4> kGiveUpMinutes = {1, 10, 60, 480};
    static constexpr int kDefaultGiveUpMinutes = 10;

    using Apply = std::function<void(const LinkKeeper::Settings&)>;

    /// `reconnectThisRun` (`--reconnect`) turns reconnecting on for this run whatever is stored,
    /// and leaves what is stored as it is. `settings` must outlive it.
    LinkKeepingChoice(SettingsStore& settings, Apply apply, bool reconnectThisRun = false);

    bool Reconnect() const { return m_settings.reconnect; }
    /// The operator's choice from a menu: applied and remembered.
    void SetReconnect(bool on);

    int GiveUpMinutes() const;
    /// One of kGiveUpMinutes: applied and remembered. Another value changes nothing.
    void SetGiveUpMinutes(int minutes);

private:
    SettingsStore& m_store;
    Apply m_apply;
    LinkKeeper::Settings m_settings;
};

}  // namespace pidterm
