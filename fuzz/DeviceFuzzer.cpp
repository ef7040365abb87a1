// Feeds arbitrary bytes to the simulated regulator as a terminal's commands, one byte at a time,
// and checks every answer against the forms the device may send: for each command line the
// answer must be the one its kind allows, nothing is stored unless acknowledged with "OK! ", and
// the flash image of every stored set reads back to exactly that set.
//
// The first byte picks the misbehaviour (FaultConfig and a flash that fails), the second the
// decimals the gains are held with (its value modulo 5); the rest is the line. Every carriage
// return also moves the simulated clock on by one sampling tick, so the regulation runs with
// whatever values the input managed to store.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "FlashFile.h"
#include "RegulatorDevice.h"

namespace {

using namespace pidterm;

constexpr SimTime kTick = std::chrono::milliseconds(200);

// A noiseless oven in the cold: the sensor's random numbers would cost a third of the time and
// check nothing here, and from -20 C the temperature crosses zero, so negative readings and
// their split into T_Int and T_Frac are answered too.
const ThermalPlantConfig kColdQuietPlant{.ambient = -20.0, .noiseSigma = 0.0};

/// Ends the run as a finding, naming the invariant's line.
void CheckAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "device invariant broken at DeviceFuzzer.cpp:%d\n", line);
    std::abort();
}
// A macro for the line: clang 14 has no std::source_location.
#define Check(condition) CheckAt((condition), __LINE__)

/// The flash in memory: keeps the image it would write, and can be told to fail every n-th save.
struct ImageStorage final : ParamStorage {
    bool Save(const RegulatorParams& params) override {
        ++saves;
        if (failingSave != 0 && saves % failingSave == 0) {
            ++failures;
            return false;
        }
        image = FlashFile::Format(params, gainDecimals);
        const std::optional<RegulatorParams> readBack = FlashFile::Parse(image, gainDecimals);
        Check(readBack.has_value() && *readBack == params);
        stored = params;
        return true;
    }
    int failingSave = 0;  // every failingSave-th save fails; 0: none
    int gainDecimals = 0;
    int saves = 0;
    int failures = 0;
    std::string image;
    RegulatorParams stored;
};

FaultConfig FaultsFrom(std::uint8_t bits) {
    FaultConfig faults;
    faults.lfAfterParams = (bits & 0x01) != 0;
    faults.connectExtraByte = (bits & 0x02) != 0;
    if (bits & 0x04) faults.badAck = 3;
    if (bits & 0x08) faults.longTokenAt = 2;
    if (bits & 0x10) faults.hangupAfter = 4;
    if (bits & 0x20) faults.silentAfter = 6;
    if (bits & 0x40) faults.connectOnAttempt = 2;
    return faults;
}

/// Takes one token (one to `maxLength` characters, then one space) off the front of `answer` and
/// returns its value when it is an optionally negative decimal number.
std::optional<std::int64_t> TakeNumberToken(std::string_view& answer, std::size_t maxLength = 10) {
    const std::size_t space = answer.find(' ');
    if (space == std::string_view::npos || space == 0 || space > maxLength) return std::nullopt;
    const std::string_view token = answer.substr(0, space);
    answer.remove_prefix(space + 1);
    const bool negative = token.front() == '-';
    const std::string_view digits = token.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 11) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::int64_t PowerOfTen(int n) {
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

/// What a value command's text holds when it is a value the device must accept: "KEY value "
/// with plain decimal digits (optional minus, at most ten characters) within the range; for a
/// gain held with `decimals` decimals, also a '.' between digits with at most that many after
/// it, stored as the value times 10^decimals.
std::optional<std::int32_t> AcceptableValue(const ParamDef& def, std::string_view line,
                                            int decimals) {
    if (line.size() < def.keyword.size() + 2 || line[def.keyword.size()] != ' ' ||
        line.back() != ' ') {
        return std::nullopt;
    }
    std::string_view text = line.substr(def.keyword.size() + 1);
    text.remove_suffix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (text.empty() || text.size() > 10 || text.size() == (negative ? 1u : 0u)) {
        return std::nullopt;
    }
    const int held = def.gain ? decimals : 0;
    std::int64_t value = 0;
    int after = -1;  // digits after the mark; -1: no mark yet
    bool digitBefore = false;
    for (const char c : text.substr(negative ? 1 : 0)) {
        if (c == '.' && after < 0 && digitBefore && held > 0) {
            after = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (after >= 0) ++after;
        digitBefore = true;
    }
    if (after == 0 || after > held) return std::nullopt;
    value *= PowerOfTen(held - std::max(after, 0));
    if (negative) value = -value;
    if (value < def.min * PowerOfTen(held) || value > def.max * PowerOfTen(held))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

/// A stored value as the device must answer it: whole, or a gain with exactly `decimals`.
std::string AnswerText(const ParamDef& def, std::int32_t value, int decimals) {
    const int held = def.gain ? decimals : 0;
    if (held == 0) return std::to_string(value);
    const std::int64_t unit = PowerOfTen(held);
    std::string fraction = std::to_string(std::abs(value) % unit);
    while (fraction.size() < static_cast<std::size_t>(held))
        fraction.insert(0, "0");
    return (value < 0 ? "-" : "") + std::to_string(std::abs(value) / unit) + "." + fraction;
}

RegulatorLaw LawWith(int gainDecimals) {
    RegulatorLaw law;
    law.gainDecimals = gainDecimals;
    return law;
}

/// The defaults with the gains held with `decimals` decimals: 50 as 500 with one.
RegulatorParams DefaultsWith(int decimals) {
    RegulatorParams params;
    params.propGain = static_cast<std::int32_t>(params.propGain * PowerOfTen(decimals));
    params.intlGain = static_cast<std::int32_t>(params.intlGain * PowerOfTen(decimals));
    params.deriGain = static_cast<std::int32_t>(params.deriGain * PowerOfTen(decimals));
    return params;
}

/// The device with everything a checker needs to know about what it has been told so far.
class Session {
public:
    Session(std::uint8_t faultBits, int gainDecimals)
        : m_faults(FaultsFrom(faultBits)),
          m_decimals(gainDecimals),
          m_device(DefaultsWith(gainDecimals), m_faults, &m_flash, kColdQuietPlant,
                   LawWith(gainDecimals)),
          m_params(DefaultsWith(gainDecimals)) {
        m_flash.failingSave = (faultBits & 0x80) != 0 ? 2 : 0;
        m_flash.gainDecimals = gainDecimals;
        m_flash.stored = m_params;
    }

    void Take(char byte) {
        if (byte == '\r') m_now += kTick;
        m_savesBefore = m_flash.saves;
        m_failuresBefore = m_flash.failures;
        const RegulatorDevice::Output out = m_device.Receive(m_now, std::string_view(&byte, 1));
        if (m_hungUp) {
            Check(out.answer.empty() && out.hangUp);
            return;
        }
        if (byte != '\r') {
            Check(out.answer.empty() && !out.hangUp);
            m_line.push_back(byte);
            return;
        }
        CheckAnswer(out);
        m_line.clear();
        // Only acknowledged values ever reach the flash.
        Check(m_flash.saves - m_flash.failures == m_acks);
        Check(m_device.Params() == m_params && m_flash.stored == m_params);
    }

private:
    void CheckAnswer(const RegulatorDevice::Output& out) {
        const std::string_view line = m_line;
        const std::string_view answer = out.answer;
        Check(!out.hangUp || line == "GET");
        if (line.size() > RegulatorDevice::kMaxLineLength || line.empty() || m_silent) {
            Check(answer.empty());
            return;
        }
        const ParamDef* def = FindParamDef(line.substr(0, line.find(' ')));
        if (line == "CONNECT") {
            CheckConnect(answer);
        } else if (line == "GET_ALL_PARAMS") {
            Check(answer == ParamsAnswer());
        } else if (line == "GET") {
            CheckSample(out);
        } else if (def != nullptr) {
            CheckValue(*def, line, answer);
        } else {
            Check(answer == "ERR? ");
        }
    }

    void CheckConnect(std::string_view answer) {
        ++m_connects;
        if (m_connects < m_faults.connectOnAttempt) {
            Check(answer.empty());
        } else {
            Check(answer == (m_faults.connectExtraByte ? "OK! " : "OK!"));
        }
    }

    std::string ParamsAnswer() const {
        std::string expected;
        for (const ParamDef& def : kParamDefs)
            expected += AnswerText(def, m_params.*def.member, m_decimals) + ' ';
        expected += std::to_string(kTFracBits) + ' ';
        return m_faults.lfAfterParams ? expected + '\n' : expected;
    }

    void CheckSample(const RegulatorDevice::Output& out) {
        if (m_faults.hangupAfter && m_samples == *m_faults.hangupAfter) {
            Check(out.answer.empty() && out.hangUp);
            m_hungUp = true;
            return;
        }
        ++m_samples;
        std::string_view answer = out.answer;
        const bool longToken = m_faults.longTokenAt && m_samples == *m_faults.longTokenAt;
        const std::size_t firstLength = answer.find(' ');
        Check(TakeNumberToken(answer, longToken ? 11 : 10).has_value());
        Check(!longToken || firstLength == 11);
        // T_Frac counts sixteenths: 0 to 15 whatever the sign of the temperature.
        const std::optional<std::int64_t> tFrac = TakeNumberToken(answer);
        Check(tFrac.has_value() && *tFrac >= 0 && *tFrac < (1 << kTFracBits));
        for (int i = 0; i < 3; ++i)
            Check(TakeNumberToken(answer).has_value());
        Check(answer.empty());
        if (m_faults.silentAfter && m_samples >= *m_faults.silentAfter) m_silent = true;
    }

    void CheckValue(const ParamDef& def, std::string_view line, std::string_view answer) {
        ++m_valueCommands;
        const std::optional<std::int32_t> value = AcceptableValue(def, line, m_decimals);
        const bool refusedOnPurpose = m_faults.badAck && m_valueCommands == *m_faults.badAck;
        if (answer == "OK! ") {
            Check(value.has_value() && !refusedOnPurpose);
            m_params.*def.member = *value;
            ++m_acks;
            Check(m_flash.saves == m_savesBefore + 1 && m_flash.failures == m_failuresBefore);
            return;
        }
        Check(answer == "ERR! ");
        // A refusal is right only for a value the device may not take, the one refusal the
        // fault asks for, or a flash that failed to keep it.
        const bool flashFailed = m_flash.failures > m_failuresBefore;
        Check(!value || refusedOnPurpose || flashFailed);
    }

    FaultConfig m_faults;
    int m_decimals;
    ImageStorage m_flash;
    RegulatorDevice m_device;
    RegulatorParams m_params;  // what the device has acknowledged, starting from the defaults
    SimTime m_now{0};
    std::string m_line;
    int m_connects = 0;
    int m_samples = 0;
    int m_valueCommands = 0;
    int m_acks = 0;
    int m_savesBefore = 0;  // the flash's counts before the byte in hand
    int m_failuresBefore = 0;
    bool m_silent = false;
    bool m_hungUp = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Session session(data[0], data[1] % (kMostGainDecimals + 1));
    for (std::size_t i = 2; i < size; ++i)
        session.Take(static_cast<char>(data[i]));
    return 0;
}
