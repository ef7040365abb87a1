/*
 * Builds a pseudo-terminal pair in a fixed order: the master is created, its slave unlocked and
 * named, the line made raw, and only then is the slave opened and held. A failure after the first
 * step records its reason and closes what was opened, with -1 marking a closed descriptor
 * throughout.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pidterm {

namespace {

// Reads errno, so it must run right after the failed call and before HangUp, whose close calls may
// overwrite it.
std::string Failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
    HangUp();
}

bool PseudoTerminal::Open(std::string& error) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) {
        error = Failure("posix_openpt");
        return false;
    }
    std::array<char, 128> name{};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name.data(), name.size()) != 0) {
        error = Failure("cannot prepare the pseudo-terminal");
        HangUp();
        return false;
    }
    m_slavePath = name.data();
    // Settings made through the master apply to the slave's line: raw bytes, no echo, no
    // translation of carriage returns, whatever the terminal does before it configures the port.
    termios tio{};
    if (::tcgetattr(m_master, &tio) != 0) {
        error = Failure("tcgetattr");
        HangUp();
        return false;
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores modem control lines, which a pseudo-terminal lacks, and CREAD enables the
    // receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    const int flags = ::fcntl(m_master, F_GETFL);
    if (::tcsetattr(m_master, TCSANOW, &tio) != 0 || flags < 0 ||
        ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Failure("cannot configure the pseudo-terminal");
        HangUp();
        return false;
    }
    m_slaveHold = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveHold < 0) {
        error = Failure("cannot open the pseudo-terminal's slave");
        HangUp();
        return false;
    }
    return true;
}

void PseudoTerminal::HangUp() {
    if (m_slaveHold >= 0) {
        ::close(m_slaveHold);
        // Resetting to -1 lets the destructor follow an explicit HangUp without closing a
        // descriptor number that has since been reused.
        m_slaveHold = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}

}  // namespace pidterm
