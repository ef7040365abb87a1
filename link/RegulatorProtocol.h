#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OperatorSide.h"
#include "Pause.h"
#include "ProcessEnd.h"
#include "ReplyReader.h"
#include "Sample.h"
#include "SerialChannel.h"

namespace pidterm {

/// The whole conversation with the regulator: open and handshake, read the nine parameters into
/// the operator's fields, write them back, and take samples. The program always speaks first,
/// waits a fixed time, then reads a fixed number of answer tokens.
class RegulatorProtocol {
public:
    RegulatorProtocol(SerialChannel& channel, Pause& pause, OperatorSide& operatorSide,
                      ProcessEnd& processEnd);

    /// Opens and configures the port. On failure the operator has been told why and no port is
    /// left open.
    bool OpenRegulatorPort(const std::string& portName);

    /// Opens the port, performs the CONNECT handshake (three attempts) and reads the parameters
    /// into the fields. On failure the operator has been told why and the port is closed.
    bool ConnectRegulator(const std::string& portName);

    /// One GET_ALL_PARAMS exchange: fills the nine fields and T_Divisor.
    void GetAllParams();

    /// Sends one composed save command and requires "OK!"; otherwise the link is lost and this
    /// does not return.
    void SendParam(const std::string& command);

    /// Sends the nine save commands from the current field texts, then re-reads the parameters.
    void SaveParams();

    /// One GET exchange.
    Sample QuerySample();

    /// The temperature scale: 2 to the power of the low five bits of T_FracBits (1 to 2^31).
    /// 0 until the first parameter read.
    std::int64_t T_Divisor() const { return m_T_Divisor; }

    /// The buffer shared by every read of the link.
    const ReplyReader& Reader() const { return m_reader; }

    /// Goes on from where `other` left off on a channel of its own, which is now this one's: its
    /// divisor and receive buffer. For a link made again away from the window's thread.
    void TakeOver(const RegulatorProtocol& other) {
        m_T_Divisor = other.m_T_Divisor;
        m_reader.RxBuf = other.m_reader.RxBuf;
    }

    /// The save command for `keyword` carrying `value`: keyword, space, value, space, CR.
    static std::string ComposeSaveCommand(std::string_view keyword, const std::string& value);

private:
    bool Handshake();
    void Write(std::string_view bytes);

    SerialChannel& m_channel;
    Pause& m_pause;
    OperatorSide& m_operator;
    ReplyReader m_reader;
    std::int64_t m_T_Divisor = 0;
};

}  // namespace pidterm
