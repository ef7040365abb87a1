/*
 * Carries a stop signal out of handler context: the handler writes one byte to a pipe whose read
 * end poll can watch, and as no code here reads it back, a pipe once signalled stays so.
 */
#include "SignalPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace pidterm {

namespace {

volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void OnStopSignal(int) {
    // write may change errno, which the interrupted code could be about to test.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

bool SignalPipe::Install() {
    if (::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        return false;
    }
    // Set before the handlers go in, so an early signal finds the pipe.
    g_writeFd = m_fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

SignalPipe::~SignalPipe() {
    // Default actions return before the descriptors close, so no later signal writes to a reused
    // number.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    g_writeFd = -1;
    for (const int fd : m_fds) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool SignalPipe::Signalled() const {
    pollfd p{m_fds[0], POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace pidterm
