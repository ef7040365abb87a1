#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pidterm {

/// The one serial connection to the regulator: raw byte operations with the regulator's fixed
/// line settings (115200 bit/s, 8 data bits, no parity, one stop bit, no flow control).
/// One thread uses a channel at a time; every call blocks until it is done.
class SerialChannel {
public:
    enum class OpenResult {
        Opened,        ///< open, configured and purged in both directions
        Busy,          ///< could not be opened: missing, no access, or held by someone else
        ConfigFailed,  ///< opened, but the line settings were refused; the port is still open
    };

    virtual ~SerialChannel() = default;

    /// Opens the port named exactly as listed, with exclusive access, and applies the line
    /// settings. Any earlier open port of this channel is closed first.
    virtual OpenResult Open(const std::string& portName) = 0;

    /// Writes all `count` bytes; a failed write is lost without notice.
    virtual void Write(const std::uint8_t* bytes, std::size_t count) = 0;

    /// Reads up to `count` bytes into `buffer` and returns how many were delivered. Returns when
    /// `count` bytes arrived, or 100 ms after the call began, whichever is first; a failed read,
    /// a port that has hung up or a closed channel deliver 0 bytes at once. Positions of `buffer`
    /// that were not delivered keep their content.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;

    /// Throws away whatever was received and not yet read.
    virtual void PurgeReceive() = 0;

    /// Closes the port; closing a closed channel does nothing.
    virtual void Close() = 0;
};

}  // namespace pidterm
