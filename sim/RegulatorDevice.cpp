/*
 * Plays the regulator's end of the serial line: bytes are gathered into a line, and a carriage
 * return has it answered by its command. Before a chunk is read, the control loop catches up with
 * the given time in fixed periods, so a sample reports the newest step and not a fresh
 * measurement. Connects, samples and value lines are counted, and configured faults trigger on
 * those counts. A new value acts from the next control step and is kept only if the storage, where
 * there is one, takes it.
 */
#include "RegulatorDevice.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace pidterm {

namespace {

constexpr std::string_view kAck = "OK! ";
constexpr std::string_view kRefused = "ERR! ";
constexpr std::string_view kUnknown = "ERR? ";

std::string Token(std::int64_t value) {
    return std::to_string(value) + ' ';
}

/// `value` written with leading zeros to eleven characters: one more than a token may hold.
std::string LongToken(std::int32_t value) {
    // Widened before the negation, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    std::string digits = std::to_string(value < 0 ? -static_cast<std::int64_t>(value) : value);
    const std::size_t width = value < 0 ? 10 : 11;
    // The inner minimum keeps the unsigned difference from wrapping. 60 becomes "00000000060" and
    // -5 becomes "-0000000005", each followed by the space.
    digits.insert(0, width - std::min(width, digits.size()), '0');
    return (value < 0 ? "-" : "") + digits + ' ';
}

}  // namespace

namespace {

RegulatorLaw WithOutputStage(RegulatorLaw law, const ThermalPlantConfig& plant) {
    law.cools = !plant.heatOnly;
    return law;
}

SimTime PeriodOf(const RegulatorLaw& law) {
    // Written as a negation so that a NaN period also falls back to the default.
    if (!(law.period > 0.0)) return RegulatorDevice::kControlPeriod;
    // At least one nanosecond: with a period rounded to zero, the loop in AdvanceTo would never
    // end.
    return std::max(SimTime{1},
                    std::chrono::round<SimTime>(std::chrono::duration<double>(law.period)));
}

}  // namespace

RegulatorDevice::RegulatorDevice(const RegulatorParams& params, const FaultConfig& faults,
                                 ParamStorage* storage, const ThermalPlantConfig& plant,
                                 const RegulatorLaw& law)
    : m_params(params),
      m_faults(faults),
      m_storage(storage),
      m_plant(plant),
      m_pid(WithOutputStage(law, plant)),
      m_period(PeriodOf(law)) {
    m_line.reserve(kMaxLineLength);
    // An oven switched on at rest has been regulated before: its integral holds the output.
    if (plant.startDuty != 0.0) m_pid.HoldIntegral(plant.startDuty * params.pwmResolution);
    // The step at time zero gives the first sample request a measurement to report.
    ControlStep();
    m_nextStep = m_period;
}

void RegulatorDevice::AdvanceTo(SimTime now) {
    while (m_nextStep <= now) {
        ControlStep();
        m_nextStep += m_period;
    }
}

void RegulatorDevice::ControlStep() {
    const double dt = std::chrono::duration<double>(m_period).count();
    m_measuredTruth = m_plant.Temperature();
    const double measured = m_plant.Measure(dt);
    // The sensor's reading in the regulator's fixed point, bounded far inside 32 bits.
    const double fixed = std::clamp(std::round(std::ldexp(measured, kTFracBits)), -1e9, 1e9);
    m_measuredFixed = static_cast<std::int32_t>(fixed);
    // The law gets the rounded reading, the same one that is reported: 60.03 degrees become 960
    // sixteenths, so it sees 60.0.
    const PidOutput out = m_pid.Step(m_params, std::ldexp(fixed, -kTFracBits), dt);
    m_plant.Step(out.output / m_params.pwmResolution, dt);
}

RegulatorDevice::Output RegulatorDevice::Receive(SimTime now, std::string_view bytes) {
    AdvanceTo(now);
    Output out;
    for (const char byte : bytes) {
        // Tested before each byte, so commands behind the one that hung up, in the same chunk too,
        // are dropped.
        if (m_hungUp) {
            break;
        }
        if (byte == '\r') {
            if (!m_discarding) {
                out.answer += Answer(m_line);
            }
            m_line.clear();
            m_discarding = false;
        } else if (m_discarding) {
            continue;
        } else if (m_line.size() == kMaxLineLength) {
            // The 65th byte without a carriage return drops the line. The rest is skipped up to
            // the next carriage return, or its tail would be taken as a command.
            m_line.clear();
            m_discarding = true;
        } else {
            m_line.push_back(byte);
        }
    }
    out.hangUp = m_hungUp;
    return out;
}

std::string RegulatorDevice::Answer(std::string_view line) {
    if (line.empty() || (m_faults.silentAfter && m_samples >= *m_faults.silentAfter)) {
        return {};
    }
    if (line == "CONNECT") {
        return AnswerConnect();
    }
    if (line == "GET_ALL_PARAMS") {
        return AnswerParams();
    }
    if (line == "GET") {
        return AnswerSample();
    }
    // Without a space the whole line is the keyword, so a bare "PG" is known here and then refused
    // by AnswerValue.
    const ParamDef* def = FindParamDef(line.substr(0, line.find(' ')));
    if (def == nullptr) {
        return std::string(kUnknown);
    }
    return AnswerValue(*def, line);
}

std::string RegulatorDevice::AnswerConnect() {
    ++m_connects;
    if (m_faults.neverConnect || m_connects < m_faults.connectOnAttempt) {
        return {};
    }
    return m_faults.connectExtraByte ? "OK! " : "OK!";
}

std::string RegulatorDevice::AnswerParams() const {
    std::string answer;
    for (const ParamDef& def : kParamDefs) {
        answer += ParamText(def, m_params.*def.member, GainDecimals()) + ' ';
    }
    answer += Token(kTFracBits);
    if (m_faults.lfAfterParams) {
        answer += '\n';
    }
    return answer;
}

std::string RegulatorDevice::AnswerSample() {
    // Tested before counting: with hangupAfter 5, five samples are answered and the sixth request
    // hangs up.
    if (m_faults.hangupAfter && m_samples >= *m_faults.hangupAfter) {
        m_hungUp = true;
        return {};
    }
    ++m_samples;
    // An arithmetic shift floors, so T_Int + T_Frac / 2^T_FracBits holds below zero too.
    const std::int32_t tInt = m_measuredFixed >> kTFracBits;
    // -0.5 degrees is held as -8, which gives -1 and 8: -1 + 8/16.
    const std::int32_t tFrac = m_measuredFixed & ((1 << kTFracBits) - 1);
    const PidOutput& pid = m_pid.Last();
    const bool longToken = m_faults.longTokenAt && m_samples == *m_faults.longTokenAt;
    return (longToken ? LongToken(tInt) : Token(tInt)) + Token(tFrac) + Token(std::lround(pid.p)) +
           Token(std::lround(pid.i)) + Token(std::lround(pid.d));
}

std::string RegulatorDevice::AnswerValue(const ParamDef& def, std::string_view line) {
    ++m_acks;
    if (m_faults.badAck && m_acks == *m_faults.badAck) {
        return std::string(kRefused);
    }
    // keyword, one space, the value (possibly empty), one closing space
    const std::size_t start = def.keyword.size() + 1;
    // The length is tested first: it keeps the index valid and stops the one space of "PG " from
    // serving as both separator and end.
    if (line.size() < start + 1 || line[def.keyword.size()] != ' ' || line.back() != ' ') {
        return std::string(kRefused);
    }
    const auto value =
        ParseParamValue(def, line.substr(start, line.size() - start - 1), GainDecimals());
    if (!value) {
        return std::string(kRefused);
    }
    const RegulatorParams before = m_params;
    m_params.*def.member = *value;
    if (m_storage != nullptr && !m_storage->Save(m_params)) {
        // Restored so that the values in use stay those that are stored.
        m_params = before;
        return std::string(kRefused);
    }
    return std::string(kAck);
}

}  // namespace pidterm
