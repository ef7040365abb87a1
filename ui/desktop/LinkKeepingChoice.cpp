/*
 * Holds one settings value, filled from the store at construction and passed to the callback at
 * once. Each accepted change updates it, stores only the key concerned, then passes on the whole
 * value.
 */
#include "LinkKeepingChoice.h"

#include <algorithm>
#include <optional>

namespace pidterm {

namespace {

// Compares without rounding: 10.0 matches 10, while 10.5 matches nothing, so the constructor's
// cast to int loses nothing.
bool Offered(double minutes) {
    const auto& offered = LinkKeepingChoice::kGiveUpMinutes;
    return std::find(offered.begin(), offered.end(), minutes) != offered.end();
}

}  // namespace

const QString LinkKeepingChoice::kReconnectKey = QStringLiteral("link/reconnect");
const QString LinkKeepingChoice::kGiveUpMinutesKey = QStringLiteral("link/giveUpMinutes");

LinkKeepingChoice::LinkKeepingChoice(SettingsStore& settings, Apply apply, bool reconnectThisRun)
    : m_store(settings), m_apply(std::move(apply)) {
    // The override stays in memory; changing the minutes later does not store it either.
    m_settings.reconnect = reconnectThisRun || m_store.Flag(kReconnectKey, false);
    const std::optional<double> minutes = m_store.Number(kGiveUpMinutesKey);
    m_settings.giveUpAfter = std::chrono::minutes(
        minutes && Offered(*minutes) ? static_cast<int>(*minutes) : kDefaultGiveUpMinutes);
    m_apply(m_settings);
}

void LinkKeepingChoice::SetReconnect(bool on) {
    m_settings.reconnect = on;
    m_store.SetFlag(kReconnectKey, on);
    m_apply(m_settings);
}

int LinkKeepingChoice::GiveUpMinutes() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::minutes>(m_settings.giveUpAfter).count());
}

void LinkKeepingChoice::SetGiveUpMinutes(int minutes) {
    // Refused before anything is touched, so the store and the callback see offered times only.
    if (!Offered(minutes)) return;
    m_settings.giveUpAfter = std::chrono::minutes(minutes);
    m_store.SetNumber(kGiveUpMinutesKey, minutes);
    m_apply(m_settings);
}

}  // namespace pidterm
