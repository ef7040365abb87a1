#include "PosixSerialChannel.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "FdWait.h"
#include "SystemSerialChannel.h"

namespace pidterm {

namespace {

using Clock = std::chrono::steady_clock;

// A read gives up 100 ms after it began. The regulator's 100 ms limit between two bytes can
// never end a read earlier than that, so one deadline covers both.
constexpr auto kReadTimeout = std::chrono::milliseconds(100);

// A write that the driver cannot take for this long is given up, as a write that failed.
constexpr auto kWriteTimeout = std::chrono::milliseconds(1000);

bool SameLineSettings(const termios& wanted, const termios& actual) {
    constexpr tcflag_t kCflagMask = CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | HUPCL | CRTSCTS;
    constexpr tcflag_t kIflagMask = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP;
    constexpr tcflag_t kLflagMask = ICANON | ECHO | ISIG | IEXTEN;
    return (wanted.c_cflag & kCflagMask) == (actual.c_cflag & kCflagMask) &&
           (wanted.c_iflag & kIflagMask) == (actual.c_iflag & kIflagMask) &&
           (wanted.c_lflag & kLflagMask) == (actual.c_lflag & kLflagMask) &&
           (wanted.c_oflag & OPOST) == (actual.c_oflag & OPOST) &&
           cfgetispeed(&wanted) == cfgetispeed(&actual) &&
           cfgetospeed(&wanted) == cfgetospeed(&actual);
}

// Whether another opener has put the port into exclusive mode. The kernel refuses such a port to
// everyone but root; asking keeps it refused to root too, so that every user finds a port held
// by another program (TIOCEXCL without flock) busy. Where the question cannot be asked, the
// kernel's own refusal and flock are all there is.
bool HeldExclusivelyByAnother(int fd) {
#ifdef TIOCGEXCL
    int exclusive = 0;
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
#else
    (void)fd;
    return false;
#endif
}

}  // namespace

std::unique_ptr<SerialChannel> MakeSystemSerialChannel() {
    return std::make_unique<PosixSerialChannel>();
}

PosixSerialChannel::~PosixSerialChannel() {
    Close();
}

SerialChannel::OpenResult PosixSerialChannel::Open(const std::string& portName) {
    Close();
    // O_NONBLOCK: neither the open nor any read may wait for modem lines; WaitForFd does the
    // waiting.
    const int fd = ::open(portName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OpenResult::Busy;

    // The lock keeps out a second terminal even when both run as root, which TIOCEXCL does not.
    if (HeldExclusivelyByAnother(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return OpenResult::Busy;
    }
    m_fd = fd;
    m_hungUp = false;
    ::ioctl(m_fd, TIOCEXCL);

    if (!Configure()) return OpenResult::ConfigFailed;
    PurgeAll();
    return OpenResult::Opened;
}

bool PosixSerialChannel::Configure() {
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0) return false;

    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;  // 8N1, modem lines ignored, receiver on
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;  // reads never block; WaitForFd bounds them
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B115200) != 0 || ::cfsetospeed(&tio, B115200) != 0) return false;
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) return false;

    // tcsetattr succeeds when any one of the changes applied; only a re-read tells the truth.
    termios actual{};
    return ::tcgetattr(m_fd, &actual) == 0 && SameLineSettings(tio, actual);
}

void PosixSerialChannel::Write(const std::uint8_t* bytes, std::size_t count) {
    if (m_fd < 0 || m_hungUp) return;
    const auto deadline = Clock::now() + kWriteTimeout;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && WaitForFd(m_fd, true, deadline) == FdReady::Ready) {
            continue;
        }
        return;  // failed, hung up or timed out: the bytes are lost, as a failed write is
    }
}

std::size_t PosixSerialChannel::Read(std::uint8_t* buffer, std::size_t count) {
    if (m_fd < 0 || m_hungUp) return 0;
    const auto deadline = Clock::now() + kReadTimeout;
    std::size_t got = 0;
    while (got < count && Clock::now() < deadline) {
        const FdReady ready = WaitForFd(m_fd, false, deadline);
        if (ready == FdReady::TimedOut) break;
        if (ready == FdReady::Failed) {
            m_hungUp = true;
            break;
        }
        const ssize_t n = ::read(m_fd, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Readable but nothing to read, or EIO: the other end is gone (an unplugged adapter, a
        // closed pseudo-terminal). Every later read delivers nothing at once, so the reply
        // reader runs out of positions without waiting out eleven time-outs.
        m_hungUp = true;
        break;
    }
    return got;
}

void PosixSerialChannel::PurgeReceive() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIFLUSH);
}

void PosixSerialChannel::PurgeAll() {
    if (m_fd >= 0) ::tcflush(m_fd, TCIOFLUSH);
}

void PosixSerialChannel::Close() {
    if (m_fd < 0) return;
    // A pseudo-terminal keeps its exclusive flag for as long as its other side lives, which
    // would lock out the next terminal started against the same simulator.
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);  // releases the lock too
    m_fd = -1;
}

}  // namespace pidterm
