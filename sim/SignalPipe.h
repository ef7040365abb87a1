#pragma once

namespace pidterm {

/// Turns SIGINT and SIGTERM into a readable descriptor, so that the event loop's poll wakes up
/// and ends cleanly instead of being killed mid-write.
class SignalPipe {
public:
    /// Installs the handlers; false when the pipe or a handler could not be set up.
    bool Install();
    ~SignalPipe();

    /// Becomes readable once a stop signal has arrived.
    int ReadFd() const { return m_fds[0]; }

    /// True once a stop signal has arrived.
    bool Signalled() const;

private:
    int m_fds[2] = {-1, -1};
};

}  // namespace pidterm
