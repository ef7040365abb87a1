#pragma once

#include "SerialChannel.h"

namespace pidterm {

/// A serial port through the Win32 communications functions. The port is opened without sharing,
/// so Windows itself keeps every other opener out while it is held.
class Win32SerialChannel final : public SerialChannel {
public:
    Win32SerialChannel() = default;
    ~Win32SerialChannel() override;
    Win32SerialChannel(const Win32SerialChannel&) = delete;
    Win32SerialChannel& operator=(const Win32SerialChannel&) = delete;

    OpenResult Open(const std::string& portName) override;
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    void PurgeReceive() override;
    void Close() override;

    /// Whether a port is held: from an Open that opened it (configured or not) until Close.
    bool IsOpen() const { return hComm != nullptr; }

    /// The path that opens `portName`: COM3 becomes \\.\COM3, since Windows finds COM10 and
    /// above only in the device namespace. A name that already carries the prefix is kept.
    static std::string DevicePath(const std::string& portName);

private:
    bool Configure();
    /// Throws away pending input and output; an opened port starts clean.
    void PurgeAll();

    void* hComm = nullptr;  ///< the port's HANDLE; nullptr while closed
    bool m_hungUp = false;
};

}  // namespace pidterm
