/*
 * Runs a function in a forked child and reports how the child ended and what it wrote to standard
 * error, so a body that crashes or hangs does not end the caller. The parent reads a pipe until
 * its end or the time limit, then reaps the child.
 */
#include "ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pidterm::test {

namespace {

using Clock = std::chrono::steady_clock;

/// Everything `fd` delivers until its end or `deadline`; false when the deadline came first.
bool ReadUntilEnd(int fd, Clock::time_point deadline, std::string& text) {
    for (;;) {
        // Worked out anew on each pass, so neither a signal nor a slow trickle of output extends
        // the limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

ChildEnd RunInChild(const std::function<void()>& body, std::chrono::milliseconds limit) {
    ChildEnd end;
    int err[2] = {-1, -1};
    if (::pipe2(err, O_CLOEXEC) != 0) return end;
    std::fflush(nullptr);  // or the child would print the parent's buffered output again
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(err[0]);
        ::close(err[1]);
        return end;
    }
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        body();
        std::fflush(stderr);
        // _Exit skips the exit handlers and static destructors inherited from the parent.
        std::_Exit(kChildBodyReturned);
    }
    ::close(err[1]);
    end.timedOut = !ReadUntilEnd(err[0], Clock::now() + limit, end.stderrText);
    ::close(err[0]);
    // Must come before waitpid, which would otherwise wait for a hung child without limit.
    if (end.timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    return end;
}

}  // namespace pidterm::test
