// Linux and the other systems whose poll() works on terminal devices.

#include <poll.h>

#include <cerrno>

#include "FdWait.h"

namespace pidterm {

namespace {

// Whole milliseconds until `deadline`, rounded up so that poll never returns early.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

FdReady WaitForFd(int fd, bool forWrite, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int r = ::poll(&p, 1, MillisecondsLeft(deadline));
        if (r > 0) return FdReady::Ready;
        if (r == 0) return FdReady::TimedOut;
        if (errno != EINTR) return FdReady::Failed;
    }
}

}  // namespace pidterm
