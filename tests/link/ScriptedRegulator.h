#pragma once

#include <string>
#include <vector>

#include "FakeSerialChannel.h"

namespace pidterm::test {

/// Makes a fake channel answer like a regulator: CONNECT with "OK!", GET_ALL_PARAMS with the
/// parameter tokens, value commands with an acknowledgement, GET with the sample tokens. Each
/// answer can be changed before the exchange that uses it.
struct ScriptedRegulator {
    std::string connectAnswer = "OK!";
    int connectAttemptsIgnored = 0;  // CONNECTs answered with silence before the first answer
    std::vector<std::string> params = {"25", "10", "2", "3", "100", "50", "20", "5", "255", "4"};
    std::string afterParams;        // extra bytes behind the tenth parameter token
    std::vector<std::string> acks;  // per save command; "OK!" when not given
    std::string sample = "25 8 -3 4 0 ";
    std::vector<std::string> received;  // every command, in order
    int connects = 0;

    void PlayOn(FakeSerialChannel& channel) {
        channel.onWrite = [this](const std::string& written, FakeSerialChannel& ch) {
            Answer(written, ch);
        };
    }

    std::string ParamsAnswer() const {
        std::string out;
        for (const auto& p : params)
            out += p + " ";
        return out + afterParams;
    }

private:
    void Answer(const std::string& written, FakeSerialChannel& ch) {
        received.push_back(written);
        if (written == "CONNECT\r") {
            if (++connects > connectAttemptsIgnored) ch.Feed(connectAnswer);
        } else if (written == "GET_ALL_PARAMS\r") {
            ch.Feed(ParamsAnswer());
        } else if (written == "GET\r") {
            ch.Feed(sample);
        } else if (written != "\r") {
            const std::size_t index = saves++;
            ch.Feed((index < acks.size() ? acks[index] : std::string("OK!")) + " ");
        }
    }

    std::size_t saves = 0;
};

}  // namespace pidterm::test
