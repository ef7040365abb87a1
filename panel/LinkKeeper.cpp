/*
 * Decides, from the times passed in, when to try the port and when to give up. The caller carries
 * out what Tick returns and reports back through AttemptEnded, then Resumed.
 */
#include "LinkKeeper.h"

namespace pidterm {

bool LinkKeeper::Lost(Time now) {
    if (!m_settings.reconnect || m_state != State::Connected) return false;
    m_state = State::Lost;
    m_lostAt = now;
    m_giveUpAfter = m_settings.giveUpAfter;
    m_attempts = 0;
    m_attemptRuns = false;
    return true;
}

LinkKeeper::Action LinkKeeper::Tick(Time now) {
    if (!IsLost()) return Action::None;
    // Tested before m_attemptRuns, so time can run out during an attempt.
    if (now - m_lostAt >= m_giveUpAfter) {
        m_state = State::GivenUp;
        return Action::GiveUp;
    }
    if (m_attemptRuns) return Action::None;
    if (m_state == State::Retrying && now - m_lastAttemptEnd < kRetryInterval) return Action::None;
    m_state = State::Retrying;
    m_attemptRuns = true;
    ++m_attempts;
    return Action::Attempt;
}

void LinkKeeper::AttemptEnded(bool reconnected, Time now) {
    m_attemptRuns = false;
    m_lastAttemptEnd = now;
    // A success that comes after GivenUp changes nothing: no transition leaves that state.
    if (m_state == State::Retrying && reconnected) m_state = State::Rechecked;
}

void LinkKeeper::Resumed() {
    if (m_state == State::Rechecked) m_state = State::Connected;
}

void LinkKeeper::StopTrying() {
    if (IsLost()) m_state = State::GivenUp;
}

}  // namespace pidterm
