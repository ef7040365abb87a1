#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace pidterm::test {

/// How code run in a forked child ended, and what it wrote on stderr.
struct ChildEnd {
    bool exited = false;    ///< ended by exit or _Exit; false when killed by a signal
    int code = -1;          ///< the exit code, when it exited
    bool timedOut = false;  ///< still running at the time limit, so it was killed
    std::string stderrText;
};

/// The exit code of a child whose body returned instead of ending the process.
inline constexpr int kChildBodyReturned = 120;

/// Forks and runs `body` in the child, with the child's stderr going to the parent. The child
/// never comes back: when `body` returns, it ends with kChildBodyReturned. A child still running
/// after `limit` is killed, so a terminal that hangs fails the test instead of stalling it.
/// Fork only from a process without threads.
ChildEnd RunInChild(const std::function<void()>& body, std::chrono::milliseconds limit);

}  // namespace pidterm::test
