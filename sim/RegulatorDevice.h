#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FaultConfig.h"
#include "ParamStorage.h"
#include "PidController.h"
#include "RegulatorParams.h"
#include "ThermalPlant.h"

namespace pidterm {

/// Simulated time since the device was switched on.
using SimTime = std::chrono::nanoseconds;

/// The simulated regulator without any I/O: bytes from the line and the simulated time go in,
/// answer bytes come out. It regulates a thermal plant by its law on its own control clock
/// (10 Hz unless the law says otherwise) and keeps its values in an optional `ParamStorage`.
/// Its noise and spikes come from the plant's seed alone, so the same configuration, commands and
/// times give the same answers byte for byte.
class RegulatorDevice {
public:
    /// Longer command lines are dropped without an answer.
    static constexpr std::size_t kMaxLineLength = 64;
    /// The period of the regulation loop unless the law gives another.
    static constexpr SimTime kControlPeriod = std::chrono::milliseconds(100);

    /// What a chunk of input made the device send, and whether it hung the line up after that.
    struct Output {
        std::string answer;
        bool hangUp = false;
    };

    /// `storage` may be null (values in memory only); it must outlive the device. The law's
    /// `cools` is taken from the plant (an oven that is not heat only is cooled too).
    RegulatorDevice(const RegulatorParams& params, const FaultConfig& faults, ParamStorage* storage,
                    const ThermalPlantConfig& plant = {}, const RegulatorLaw& law = {});

    /// Runs the regulation loop for every control period up to `now`. Earlier times do nothing.
    void AdvanceTo(SimTime now);

    /// Advances to `now`, then takes `bytes` from the line and answers every command that a
    /// carriage return completes. After a hang-up nothing more is read or answered.
    Output Receive(SimTime now, std::string_view bytes);

    /// The values held; the gains times 10^GainDecimals().
    const RegulatorParams& Params() const { return m_params; }
    /// The decimals the gains are held with, answered and accepted with (the law's).
    int GainDecimals() const { return m_pid.Law().gainDecimals; }
    /// The true temperature of the plant, degrees C.
    double Temperature() const { return m_plant.Temperature(); }
    /// The plant, for its true state.
    const ThermalPlant& Plant() const { return m_plant; }
    /// The regulation loop's period.
    SimTime ControlPeriod() const { return m_period; }
    /// The last measurement in fixed point: degrees C times 2^T_FracBits.
    std::int32_t MeasuredFixed() const { return m_measuredFixed; }
    /// The temperature at the sensor when the last measurement was taken, without its noise and
    /// spikes, degrees C.
    double MeasuredTruth() const { return m_measuredTruth; }
    /// When the last measurement was taken: the last regulation step's time.
    SimTime MeasuredAt() const { return m_nextStep - m_period; }
    /// The last regulation step's constituents and output.
    const PidOutput& LastOutput() const { return m_pid.Last(); }

private:
    void ControlStep();
    std::string Answer(std::string_view line);
    std::string AnswerConnect();
    std::string AnswerParams() const;
    std::string AnswerSample();
    std::string AnswerValue(const ParamDef& def, std::string_view line);

    RegulatorParams m_params;
    FaultConfig m_faults;
    ParamStorage* m_storage;
    ThermalPlant m_plant;
    PidController m_pid;
    SimTime m_period;
    SimTime m_nextStep{0};
    std::int32_t m_measuredFixed = 0;
    double m_measuredTruth = 0.0;

    std::string m_line;
    bool m_discarding = false;
    bool m_hungUp = false;
    int m_connects = 0;
    int m_samples = 0;
    int m_acks = 0;
};

}  // namespace pidterm
