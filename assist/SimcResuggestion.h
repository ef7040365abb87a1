#pragma once

#include <chrono>
#include <optional>

#include "BackgroundTask.h"
#include "TuningSession.h"

namespace pidterm {

/// SIMC suggested again for the slider's position on a thread of its own (0.7 s on a slow
/// oven), so that the window stays free while it is made. Positions asked for while one is
/// being made are coalesced: only the latest is made next, from the session then shown.
class SimcResuggestion {
public:
    /// The slider was let go at `position` over `shown`.
    void Request(const TuningSession& shown, int position);

    /// A suggestion or a position asked for is not yet taken.
    bool Busy() const { return m_task.Busy() || m_wanted.has_value(); }

    /// Forgets what is under way and asked for (the session shown was replaced).
    void Drop();

    /// The session suggested again, waiting at most `limit`, the row chosen in `shown` kept (the
    /// operator may have chosen another meanwhile); then starts the latest position asked for
    /// since, if any, from it. Nothing while it is being made.
    std::optional<TuningSession> Take(
        const TuningSession& shown, std::chrono::milliseconds limit = std::chrono::milliseconds(0));

private:
    void Start(const TuningSession& from, int position);

    BackgroundTask<TuningSession> m_task;
    std::optional<int> m_wanted;
};

}  // namespace pidterm
