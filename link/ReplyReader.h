#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "OperatorSide.h"
#include "ProcessEnd.h"
#include "SerialChannel.h"

namespace pidterm {

/// Reads the regulator's space-ended answer tokens one byte at a time into RxBuf, and owns the
/// program's one reaction to a broken link.
class ReplyReader {
public:
    /// The longest token; the eleventh position without a space means the link is lost.
    static constexpr int kMaxTokenLength = 10;

    ReplyReader(SerialChannel& channel, OperatorSide& operatorSide, ProcessEnd& processEnd);

    /// Reads one token into RxBuf, zero-terminated, and returns; the space is consumed, nothing
    /// after it is. A read that delivers no byte uses up a position but adds no character. When no
    /// space comes within eleven positions the link is lost and this does not return.
    void ReadAnswer();

    /// Stops sampling, tells the operator that the link is lost, closes the port and ends the
    /// process with exit code 1. Never returns.
    [[noreturn]] void CommunicationLost();

    /// The current token as text, up to its first zero byte.
    std::string Token() const;

    /// True when the current token reads exactly `text`.
    bool TokenIs(const char* text) const;

    /// The buffer shared by every read of the link: the last token, or the handshake's answer.
    std::array<std::uint8_t, 100> RxBuf{};

private:
    SerialChannel& m_channel;
    OperatorSide& m_operator;
    ProcessEnd& m_processEnd;
};

}  // namespace pidterm
