#pragma once

#include "SerialChannel.h"

namespace pidterm {

/// A serial port through termios. The port is held exclusively: flock() keeps out every other
/// process that locks it too (root included), TIOCEXCL keeps out other non-root openers, and a
/// port that another opener has made exclusive is refused even to root (Linux).
class PosixSerialChannel final : public SerialChannel {
public:
    PosixSerialChannel() = default;
    ~PosixSerialChannel() override;
    PosixSerialChannel(const PosixSerialChannel&) = delete;
    PosixSerialChannel& operator=(const PosixSerialChannel&) = delete;

    OpenResult Open(const std::string& portName) override;
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    void PurgeReceive() override;
    void Close() override;

    /// Whether a port is held: from an Open that opened it (configured or not) until Close.
    bool IsOpen() const { return m_fd >= 0; }

private:
    bool Configure();
    /// Throws away pending input and output; an opened port starts clean.
    void PurgeAll();

    int m_fd = -1;
    bool m_hungUp = false;
};

}  // namespace pidterm
