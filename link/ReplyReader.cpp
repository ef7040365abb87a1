#include "ReplyReader.h"

#include <cstdlib>
#include <cstring>

namespace pidterm {

ReplyReader::ReplyReader(SerialChannel& channel, OperatorSide& operatorSide, ProcessEnd& processEnd)
    : m_channel(channel), m_operator(operatorSide), m_processEnd(processEnd) {}

void ReplyReader::ReadAnswer() {
    // `length` counts the characters taken, `positions` every one-byte read. A read that delivers
    // nothing uses up a position but adds no character, so no byte of an earlier answer ever
    // becomes part of this token, and a regulator that has fallen silent still runs out of
    // positions.
    int length = 0;
    for (int positions = 0; positions <= kMaxTokenLength; ++positions) {
        std::uint8_t byte = 0;
        if (m_channel.Read(&byte, 1) != 1) continue;
        if (byte == ' ') {
            RxBuf[static_cast<std::size_t>(length)] = 0;
            return;
        }
        RxBuf[static_cast<std::size_t>(length++)] = byte;
    }
    CommunicationLost();
}

void ReplyReader::CommunicationLost() {
    m_operator.LinkLost();
    m_operator.StopSampling();
    m_operator.ShowMessage("The communication is lost!", "Commincation Error!");
    m_channel.Close();
    m_processEnd.Exit(1);
    std::abort();  // a ProcessEnd that returns is broken; never go on with a lost link
}

std::string ReplyReader::Token() const {
    const auto* text = reinterpret_cast<const char*>(RxBuf.data());
    return std::string(text, strnlen(text, RxBuf.size()));
}

bool ReplyReader::TokenIs(const char* text) const {
    return Token() == text;
}

}  // namespace pidterm
