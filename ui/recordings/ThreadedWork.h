#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

class QWidget;

namespace pidterm {

/// Work too long for the window's thread (a month-long recording read and replayed, the alarms
/// judged over it), run on a thread of its own while the window's thread goes on with its events:
/// Timer1 samples, the recorder records and the windows are drawn meanwhile.
class ThreadedWork {
public:
    /// How far the work has got: `done` of `total` (0: not known). Called on the work's thread.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
    /// Looks at `stop` often (between blocks, every few thousand rows) and returns soon after it
    /// is requested. Whatever it fills must be held by the function itself (a shared pointer
    /// captured): a work that does not stop in time outlives the call.
    using Work = std::function<void(std::stop_token stop, const Progress& progress)>;

    /// A work that ends sooner shows no progress dialog at all.
    static constexpr std::chrono::milliseconds kProgressAfter{300};
    /// The longest the window's thread waits for a work asked to stop: one block of a read. A
    /// work still running after it is left to end on its own, its results dropped.
    static constexpr std::chrono::milliseconds kStopWait{250};

    /// Runs `work` and returns once it has ended, or once the operator cancelled or the
    /// application left its event loops, handling the window's events meanwhile: so the state
    /// of the caller's windows may change under the call. After kProgressAfter a progress
    /// dialog, not modal, over `parent` shows `label` and the share done, with Cancel. True when
    /// the work ran to its end; an exception it threw is thrown here. False when it was
    /// cancelled: it is asked to stop and waited for at most kStopWait.
    static bool Run(Work work, const QString& caption, const QString& label, QWidget* parent);
};

}  // namespace pidterm
