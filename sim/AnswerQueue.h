#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace pidterm {

/// Answers waiting for their time to go out on the line: every answer leaves a fixed latency
/// after its command arrived, in the order the commands came.
class AnswerQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit AnswerQueue(std::chrono::milliseconds latency) : m_latency(latency) {}

    /// Queues `bytes` (and a hang-up after them, when `hangUp`) for `now` plus the latency.
    void Push(Clock::time_point now, std::string bytes, bool hangUp);

    /// The bytes due at `now`, oldest first; `hangUp` is set when a queued hang-up is due, and
    /// nothing queued after it is returned.
    std::string TakeDue(Clock::time_point now, bool& hangUp);

    /// When the oldest entry is due; nothing when the queue is empty.
    std::optional<Clock::time_point> NextDue() const;

private:
    struct Entry {
        Clock::time_point due;
        std::string bytes;
        bool hangUp;
    };
    std::chrono::milliseconds m_latency;
    std::deque<Entry> m_entries;
};

}  // namespace pidterm
