#include "RegulatorProtocol.h"

#include <cstring>

#include "NumberConversion.h"

namespace pidterm {

namespace {

using std::chrono::milliseconds;

// The regulator needs this long to answer; reading starts only after the pause, whether or not
// it has answered earlier.
constexpr milliseconds kHandshakePause{300};
constexpr milliseconds kParamsPause{300};
constexpr milliseconds kSavePause{220};
constexpr milliseconds kSamplePause{170};

constexpr int kHandshakeAttempts = 3;

}  // namespace

RegulatorProtocol::RegulatorProtocol(SerialChannel& channel, Pause& pause,
                                     OperatorSide& operatorSide, ProcessEnd& processEnd)
    : m_channel(channel),
      m_pause(pause),
      m_operator(operatorSide),
      m_reader(channel, operatorSide, processEnd) {}

void RegulatorProtocol::Write(std::string_view bytes) {
    m_channel.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

bool RegulatorProtocol::OpenRegulatorPort(const std::string& portName) {
    switch (m_channel.Open(portName)) {
        case SerialChannel::OpenResult::Opened:
            return true;
        case SerialChannel::OpenResult::Busy:
            m_operator.ShowMessage("Port is busy and cann't be opened.", "I/O Error!");
            return false;
        case SerialChannel::OpenResult::ConfigFailed:
            m_operator.ShowMessage("Cann't configurate COM-port", "Configuration Error!");
            m_channel.Close();
            return false;
    }
    return false;
}

bool RegulatorProtocol::Handshake() {
    auto& rx = m_reader.RxBuf;
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        Write("\r");  // wakes the regulator; it answers nothing
        m_pause.Wait(kHandshakePause);
        Write("CONNECT\r");
        m_pause.Wait(kHandshakePause);

        // Only this read's own bytes count: a shorter answer leaves stale bytes of an earlier
        // exchange in RxBuf, which must never make a connection. A fourth byte is ignored.
        const std::size_t delivered = m_channel.Read(rx.data(), 4);
        rx[3] = 0;
        if (delivered >= 3 && std::memcmp(rx.data(), "OK!", 3) == 0) return true;
        m_channel.PurgeReceive();
    }
    return false;
}

bool RegulatorProtocol::ConnectRegulator(const std::string& portName) {
    if (!OpenRegulatorPort(portName)) return false;
    if (!Handshake()) {
        m_operator.ShowMessage("Cann't communicate with device", "Commincation Error!");
        m_channel.Close();
        return false;
    }
    m_channel.PurgeReceive();
    GetAllParams();
    return true;
}

void RegulatorProtocol::GetAllParams() {
    Write("GET_ALL_PARAMS\r");
    m_pause.Wait(kParamsPause);
    for (ParamField field : kReadOrder) {
        m_reader.ReadAnswer();
        m_operator.SetField(field, m_reader.Token());
    }
    m_reader.ReadAnswer();
    // The shift takes the low five bits, 0 to 31. The divisor is held in 64 bits so that a shift
    // of 31 still gives the positive 2^31 the temperature needs.
    const auto fracBits = static_cast<std::uint32_t>(TokenToInt(m_reader.Token().c_str()));
    m_T_Divisor = std::int64_t{1} << (fracBits & 31u);
}

std::string RegulatorProtocol::ComposeSaveCommand(std::string_view keyword,
                                                  const std::string& value) {
    std::string command;
    command.reserve(keyword.size() + value.size() + 3);
    command.append(keyword).append(" ").append(value).append(" \r");
    return command;
}

void RegulatorProtocol::SendParam(const std::string& command) {
    Write(command);
    m_pause.Wait(kSavePause);
    m_reader.RxBuf[0] = 0;
    m_reader.ReadAnswer();
    if (m_reader.TokenIs("OK!")) return;
    // The command is keyword, space, value, space, CR (ComposeSaveCommand).
    const std::size_t space = command.find(' ');
    const std::size_t valueEnd = command.size() >= 2 ? command.size() - 2 : command.size();
    if (space != std::string::npos && space < valueEnd) {
        m_operator.Refused(command.substr(0, space),
                           command.substr(space + 1, valueEnd - space - 1), m_reader.Token());
    } else {
        m_operator.Refused(command, std::string(), m_reader.Token());
    }
    m_reader.CommunicationLost();
}

void RegulatorProtocol::SaveParams() {
    for (const auto& [field, keyword] : kSaveOrder) {
        SendParam(ComposeSaveCommand(keyword, m_operator.GetField(field)));
        m_operator.Acknowledged(field);
    }
    m_channel.PurgeReceive();
    m_pause.Wait(kParamsPause);
    GetAllParams();
}

Sample RegulatorProtocol::QuerySample() {
    m_channel.PurgeReceive();
    Write("GET\r");
    m_pause.Wait(kSamplePause);

    Sample sample;
    for (std::int32_t* part :
         {&sample.T_Int, &sample.T_Frac, &sample.P_Part, &sample.I_Part, &sample.D_Part}) {
        m_reader.ReadAnswer();
        *part = TokenToInt(m_reader.Token().c_str());
    }
    return sample;
}

}  // namespace pidterm
