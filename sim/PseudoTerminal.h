#pragma once

#include <string>

namespace pidterm {

/// A pseudo-terminal pair whose slave side plays the regulator's serial port. The master is raw
/// and non-blocking. The slave is held open here too: a Linux pty master reports POLLHUP while
/// no slave is open, which would otherwise wake the event loop without pause until a terminal
/// connects.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    /// Opens a new pair; on failure `error` says why and nothing is left open.
    bool Open(std::string& error);

    /// The master's descriptor, -1 when closed.
    int MasterFd() const { return m_master; }

    /// The path a terminal opens, such as /dev/pts/3.
    const std::string& SlavePath() const { return m_slavePath; }

    /// Closes both sides, as an unplugged adapter vanishes: every opener of the slave sees the
    /// line hang up (reads give 0 bytes or EIO).
    void HangUp();

private:
    int m_master = -1;
    int m_slaveHold = -1;
    std::string m_slavePath;
};

}  // namespace pidterm
