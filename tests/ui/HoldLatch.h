#pragma once

// Where a worker thread's read or write waits, standing for a disk that holds it, until the test
// lets it go. Held longer than kHoldLimit it goes on by itself, so a window thread that waited
// for it fails the test instead of hanging it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pidterm::test {

class HoldLatch {
public:
    static constexpr std::chrono::seconds kHoldLimit{10};

    /// Lets the waiting thread go, and every later Wait.
    void Release() {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    /// The next Wait holds again.
    void Hold() {
        const std::lock_guard lock(m_mutex);
        m_released = false;
    }
    /// Whether a thread waits now.
    bool Holding() {
        const std::lock_guard lock(m_mutex);
        return m_holding;
    }
    /// On the worker's thread: returns once released. A wait that went on by itself lets the
    /// rest go too.
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_holding = true;
        m_changed.wait_for(lock, kHoldLimit, [this] { return m_released; });
        m_released = true;
        m_holding = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_holding = false;
};

}  // namespace pidterm::test
