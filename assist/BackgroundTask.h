#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pidterm {

/// One piece of work on a thread of its own, its result taken when it is made. Starting another
/// or dropping the task leaves the work under way to finish on its own and be thrown away: it
/// holds only what `work` captured (copies, nothing of the caller's), so that nobody waits for
/// it longer than the bound they give.
template <class T>
class BackgroundTask {
public:
    /// Starts `work` on a new thread in place of the task under way, if any.
    void Start(std::function<T()> work) {
        auto state = std::make_shared<State>();
        m_state = state;
        std::thread([state, work = std::move(work)] {
            T result = work();
            const std::lock_guard lock(state->mutex);
            state->result = std::move(result);
            state->made.notify_all();
        }).detach();
    }

    /// Started and its result not yet taken.
    bool Busy() const { return m_state != nullptr; }

    /// Forgets the task under way, if any.
    void Drop() { m_state.reset(); }

    /// The result, waiting at most `limit` for it; nothing while it is being made or when no task
    /// is under way. Once taken the task is over.
    std::optional<T> Take(std::chrono::milliseconds limit = std::chrono::milliseconds(0)) {
        if (!m_state) return std::nullopt;
        std::optional<T> result;
        {
            std::unique_lock lock(m_state->mutex);
            if (!m_state->made.wait_for(lock, limit,
                                        [this] { return m_state->result.has_value(); }))
                return std::nullopt;
            result = std::move(m_state->result);
        }
        m_state.reset();
        return result;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable made;
        std::optional<T> result;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace pidterm
