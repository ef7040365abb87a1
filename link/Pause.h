#pragma once

#include <chrono>

namespace pidterm {

/// The protocol's fixed waits between a command and the reading of its answer.
class Pause {
public:
    virtual ~Pause() = default;
    /// Blocks the calling thread for `duration`.
    virtual void Wait(std::chrono::milliseconds duration) = 0;
};

/// Sleeps for real.
class ThreadPause final : public Pause {
public:
    void Wait(std::chrono::milliseconds duration) override;
};

}  // namespace pidterm
