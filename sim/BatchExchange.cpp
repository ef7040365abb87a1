/*
 * Plays the terminal's half of the regulator protocol in simulated time: a command goes to the
 * device with its send time, and the answer text is split at its spaces. ReadFirstParams has to
 * come before the first Get, because it sets the fraction width by which Get scales temperatures.
 * Kept reads the device's present state, so it belongs right after the Get whose reading it is
 * given.
 */
#include "BatchExchange.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace pidterm {

namespace {

/// Up to `N` integer tokens of an answer, each followed by a space.
template <std::size_t N>
std::array<std::int64_t, N> Integers(std::string_view answer) {
    // A number counts only once the space after it is found; the rest stay 0, so a short answer
    // gives trailing zeros.
    std::array<std::int64_t, N> values{};
    for (std::int64_t& value : values) {
        const std::size_t space = answer.find(' ');
        if (space == std::string_view::npos) break;
        std::from_chars(answer.data(), answer.data() + space, value);
        answer.remove_prefix(space + 1);
    }
    return values;
}

double Seconds(SimTime t) {
    return std::chrono::duration<double>(t).count();
}

}  // namespace

BatchExchange::BatchExchange(const Scenario& scenario)
    : m_device(scenario.params, {}, nullptr, scenario.plant, scenario.law) {}

const ParamsRead& BatchExchange::ReadFirstParams() {
    // ReadParams strips the spaces, and Integers needs one to see where the number ends. The mask
    // keeps the width in 0..31, so the shift in Get stays defined.
    m_fracBits = static_cast<int>(Integers<1>(ReadParams(SimTime{0})[9] + ' ')[0] & 31);
    return m_lastRead;
}

const ParamsRead& BatchExchange::ReadParams(SimTime sent) {
    const std::string answer = m_device.Receive(sent, "GET_ALL_PARAMS\r").answer;
    std::string_view rest = answer;
    for (std::string& token : m_lastRead) {
        const std::size_t space = rest.find(' ');
        token = std::string(rest.substr(0, space));
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    return m_lastRead;
}

std::string BatchExchange::Send(SimTime sent, std::string_view keyword, const std::string& value) {
    return m_device.Receive(sent, std::string(keyword) + ' ' + value + " \r").answer;
}

RecordedSample BatchExchange::Get(SimTime tick, std::int64_t point) {
    const auto v = Integers<5>(m_device.Receive(tick, "GET\r").answer);
    // With 4 fraction bits, the tokens 25 and 8 give 25 + 8 / 16 = 25.5.
    const double temperature = static_cast<double>(v[0]) +
                               static_cast<double>(v[1]) / static_cast<double>(1LL << m_fracBits);
    return {point, temperature, static_cast<double>(v[2]), static_cast<double>(v[3]),
            static_cast<double>(v[4])};
}

BatchSample BatchExchange::Kept(SimTime stamped, const RecordedSample& reading) const {
    return {Seconds(stamped),
            reading.temperature,
            reading.proportional,
            reading.integral,
            reading.differential,
            static_cast<double>(m_device.Params().setPoint),
            m_device.LastOutput().output,
            m_device.MeasuredTruth(),
            Seconds(m_device.MeasuredAt())};
}

}  // namespace pidterm
