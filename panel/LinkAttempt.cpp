/*
 * Runs the protocol's connect sequence through a channel wrapper and a pause that both check one
 * cancel flag, and gathers the values read instead of showing them. Run settles the outcome,
 * closes the channel on failure and only then sets the finished flag, so a thread that sees the
 * flag may read the results without the mutex.
 */
#include "LinkAttempt.h"

#include <algorithm>
#include <exception>

namespace pidterm {

LinkAttempt::LinkAttempt(std::unique_ptr<SerialChannel> channel, std::string port, Pause* pause)
    : m_channel(std::move(channel)),
      m_port(std::move(port)),
      m_givenPause(pause),
      m_protocol(m_cancellable, m_pause, *this, *this) {}

LinkAttempt::~LinkAttempt() {
    // Null once TakeChannel has moved it out; the new owner then keeps the port open.
    if (m_channel) m_channel->Close();
}

void LinkAttempt::Run() {
    try {
        m_answered = m_protocol.ConnectRegulator(m_port);
    } catch (const Failed&) {
        m_answered = false;
    } catch (const std::exception&) {
        // On a worker nothing may escape: whatever broke the attempt, it failed.
        m_answered = false;
    }
    // A cancel seen by now turns even a full answer into a failure, so the channel is closed
    // below.
    if (m_answered && m_cancelled) m_answered = false;
    if (m_answered) {
        // SetField fills the slots of kReadOrder; the value after them is taken from the reader's
        // token.
        m_read[kReadOrder.size()] = m_protocol.Reader().Token();
    } else {
        m_channel->Close();
    }
    // Under the mutex, a waiter between testing the flag and falling asleep cannot miss this
    // notification.
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

void LinkAttempt::Cancel() {
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_changed.notify_all();
}

bool LinkAttempt::WaitFinished(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_finished.load(); });
}

void LinkAttempt::SetField(ParamField field, const std::string& text) {
    const auto at = std::find(kReadOrder.begin(), kReadOrder.end(), field);
    m_read[static_cast<std::size_t>(at - kReadOrder.begin())] = text;
}

SerialChannel::OpenResult LinkAttempt::Cancellable::Open(const std::string& portName) {
    if (m_attempt.m_cancelled) return OpenResult::Busy;
    return m_attempt.m_channel->Open(portName);
}

void LinkAttempt::Cancellable::Write(const std::uint8_t* bytes, std::size_t count) {
    if (!m_attempt.m_cancelled) m_attempt.m_channel->Write(bytes, count);
}

std::size_t LinkAttempt::Cancellable::Read(std::uint8_t* buffer, std::size_t count) {
    return m_attempt.m_cancelled ? 0 : m_attempt.m_channel->Read(buffer, count);
}

void LinkAttempt::Cancellable::PurgeReceive() {
    m_attempt.m_channel->PurgeReceive();
}

void LinkAttempt::Cancellable::Close() {
    // Passes even after a cancel, so the port is still released.
    m_attempt.m_channel->Close();
}

void LinkAttempt::CutShortPause::Wait(std::chrono::milliseconds duration) {
    if (m_attempt.m_cancelled) return;
    if (m_attempt.m_givenPause != nullptr) return m_attempt.m_givenPause->Wait(duration);
    std::unique_lock lock(m_attempt.m_mutex);
    m_attempt.m_changed.wait_for(lock, duration, [this] { return m_attempt.m_cancelled.load(); });
}

}  // namespace pidterm
