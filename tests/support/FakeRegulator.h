#pragma once

#include <deque>
#include <map>
#include <string>

#include "FakeSerialChannel.h"
#include "ParamField.h"

namespace pidterm::test {

/// Plays the regulator on a FakeSerialChannel: answers CONNECT (unless `silent`), reports its
/// nine values and T_FracBits to GET_ALL_PARAMS, and stores and acknowledges each save command.
/// An empty saved value is stored as "0", as the device's number parsing makes of it. Each GET
/// is answered with the next of `samples`, or with `lastSample` once they run out.
class FakeRegulator {
public:
    std::map<ParamField, std::string> params{
        {ParamField::T, "250"}, {ParamField::PG, "11"}, {ParamField::IG, "12"},
        {ParamField::DG, "13"}, {ParamField::PL, "14"}, {ParamField::IL, "15"},
        {ParamField::DL, "16"}, {ParamField::RR, "17"}, {ParamField::PWM, "18"},
    };
    bool silent = false;
    std::string fracBits = "4";
    std::deque<std::string> samples;
    std::string lastSample = "20 0 0 0 0 ";
    /// A save command with this keyword is answered with `refusal` instead of OK! and not stored.
    std::string refuseKeyword;
    std::string refusal = "ERR";

    /// Makes `channel` talk to this regulator; both must outlive the exchanges.
    void AttachTo(FakeSerialChannel& channel) {
        channel.onWrite = [this](const std::string& written, FakeSerialChannel& port) {
            Answer(written, port);
        };
    }

private:
    void Answer(const std::string& written, FakeSerialChannel& port) {
        if (written == "CONNECT\r") {
            if (!silent) port.Feed("OK!");
        } else if (written == "GET_ALL_PARAMS\r") {
            for (ParamField field : kReadOrder)
                port.Feed(params[field] + " ");
            port.Feed(fracBits + " ");
        } else if (written == "GET\r") {
            if (!samples.empty()) {
                lastSample = samples.front();
                samples.pop_front();
            }
            port.Feed(lastSample);
        } else if (!refuseKeyword.empty() && written.starts_with(refuseKeyword + " ")) {
            port.Feed(refusal + " ");
        } else if (written.size() > 3 && written.ends_with(" \r")) {
            Store(written.substr(0, written.size() - 2));
            port.Feed("OK! ");
        }
    }

    // `command` is "KEYWORD VALUE" without the closing space and carriage return.
    void Store(const std::string& command) {
        const auto space = command.find(' ');
        const std::string keyword = command.substr(0, space);
        const std::string value = command.substr(space + 1);
        for (const auto& [field, name] : kSaveOrder) {
            if (name == keyword) params[field] = value.empty() ? "0" : value;
        }
    }
};

}  // namespace pidterm::test
