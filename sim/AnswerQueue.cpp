/*
 * Delays answers in a first-in, first-out queue, stamping each with its due time when pushed.
 */
#include "AnswerQueue.h"

#include <utility>

namespace pidterm {

void AnswerQueue::Push(Clock::time_point now, std::string bytes, bool hangUp) {
    if (bytes.empty() && !hangUp) {
        return;
    }
    m_entries.push_back({now + m_latency, std::move(bytes), hangUp});
}

std::string AnswerQueue::TakeDue(Clock::time_point now, bool& hangUp) {
    std::string due;
    hangUp = false;
    // Only the front is tested, so an entry never overtakes an earlier one. Entries behind a
    // hang-up stay queued for a later call.
    while (!m_entries.empty() && m_entries.front().due <= now && !hangUp) {
        due += m_entries.front().bytes;
        hangUp = m_entries.front().hangUp;
        m_entries.pop_front();
    }
    return due;
}

std::optional<AnswerQueue::Clock::time_point> AnswerQueue::NextDue() const {
    if (m_entries.empty()) {
        return std::nullopt;
    }
    return m_entries.front().due;
}

}  // namespace pidterm
