#pragma once

#include <chrono>

namespace pidterm {

/// When the operator chose to keep the run after a lost link: the states of the link between
/// the loss and either its return or the end of the program. Plain logic on a steady time; the
/// control panel makes the attempts, shows the notice and ends the program when told to.
///
///     Connected --Lost--> Lost --Tick--> Retrying --attempt failed--> Retrying ...
///                                           |--reconnected--> Rechecked --Resumed--> Connected
///     Lost, Retrying --time run out or StopTrying--> GivenUp
///
/// With the choice off (the default) Lost() keeps nothing and the program ends as it always did.
class LinkKeeper {
public:
    using Time = std::chrono::steady_clock::time_point;

    enum class State { Connected, Lost, Retrying, Rechecked, GivenUp };

    /// What the owner does at a tick.
    enum class Action {
        None,     ///< not lost, or the next attempt is not due yet
        Attempt,  ///< try the port (and its stable link) once
        GiveUp,   ///< the time the operator allowed has run out: the program ends
    };

    /// How long attempts go on; the default allows ten minutes.
    struct Settings {
        bool reconnect = false;
        std::chrono::seconds giveUpAfter{600};
    };

    /// Attempts follow one another this far apart, from the end of one to the start of the next.
    static constexpr std::chrono::seconds kRetryInterval{1};

    const Settings& GetSettings() const { return m_settings; }
    /// Takes effect at the next loss; one under way keeps going until it ends, with the time
    /// allowed when it began.
    void SetSettings(const Settings& settings) { m_settings = settings; }

    State GetState() const { return m_state; }
    /// True from the loss until the link is back or the program gives up.
    bool IsLost() const { return m_state == State::Lost || m_state == State::Retrying; }

    /// The link was lost at `now`. True when the run is kept (the choice is on and the link was
    /// connected); false when the program must end as it always did.
    bool Lost(Time now);

    /// Called several times a second while lost: the first attempt is due at once, each further
    /// one kRetryInterval after the end of the one before; GiveUp once giveUpAfter has passed
    /// since the loss. None while an attempt runs.
    Action Tick(Time now);

    /// The attempt that Tick asked for ended at `now`: the regulator answered and its values were
    /// read, or not.
    void AttemptEnded(bool reconnected, Time now);

    /// The values read after reconnecting are in place and the run goes on.
    void Resumed();

    /// The operator pressed "Stop trying".
    void StopTrying();

    /// The attempts made since the loss; the one under way counts.
    int Attempts() const { return m_attempts; }
    /// When the link was lost.
    Time LostAt() const { return m_lostAt; }

private:
    Settings m_settings;
    // The time allowed for the loss under way, as the settings gave it at the loss.
    std::chrono::seconds m_giveUpAfter{0};
    State m_state = State::Connected;
    Time m_lostAt{};
    Time m_lastAttemptEnd{};
    bool m_attemptRuns = false;
    int m_attempts = 0;
};

}  // namespace pidterm
