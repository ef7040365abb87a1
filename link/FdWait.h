#pragma once

#include <chrono>

namespace pidterm {

enum class FdReady { Ready, TimedOut, Failed };

/// Waits until `fd` is readable (or, with `forWrite`, writable) or `deadline` passes; a signal
/// that interrupts the wait does not shorten it. Hang-ups and errors count as ready, so that the
/// following read or write reports them.
FdReady WaitForFd(int fd, bool forWrite, std::chrono::steady_clock::time_point deadline);

}  // namespace pidterm
