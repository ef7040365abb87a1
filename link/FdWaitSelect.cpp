// macOS: poll() does not support devices there, so terminals are waited for with select().

#include <sys/select.h>

#include <cerrno>

#include "FdWait.h"

namespace pidterm {

FdReady WaitForFd(int fd, bool forWrite, std::chrono::steady_clock::time_point deadline) {
    // FD_SET with a descriptor outside 0 to FD_SETSIZE - 1 would write outside the set.
    if (fd < 0 || fd >= FD_SETSIZE) return FdReady::Failed;
    for (;;) {
        // select overwrites the set and may change the timeout, so a retry after a signal rebuilds
        // both from the fixed deadline.
        const auto left = deadline - std::chrono::steady_clock::now();
        const auto us =
            left > left.zero() ? std::chrono::ceil<std::chrono::microseconds>(left).count() : 0;
        // 1500000 us becomes 1 s and 500000 us; a passed deadline gives zero, which checks once
        // without blocking.
        timeval timeout{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        const int r = ::select(fd + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr,
                               nullptr, &timeout);
        if (r > 0) return FdReady::Ready;
        if (r == 0) return FdReady::TimedOut;
        if (errno != EINTR) return FdReady::Failed;
    }
}

}  // namespace pidterm
