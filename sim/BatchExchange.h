#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "BatchRun.h"
#include "RegulatorDevice.h"
#include "RunEvent.h"
#include "RunRecorder.h"
#include "SamplingPeriod.h"
#include "Scenario.h"

namespace pidterm {

// The terminal's own timing: its sampling timer and the pauses of its protocol, plus the time
// the answer's bytes take on the line at 115200 bit/s.
inline constexpr SimTime kBatchTick = kSamplingPeriod;
inline constexpr SimTime kBatchSampleExchange = std::chrono::milliseconds(170 + 3);
inline constexpr SimTime kBatchSaveExchange = std::chrono::milliseconds(220 + 1);
inline constexpr SimTime kBatchParamsPause = std::chrono::milliseconds(300);
inline constexpr SimTime kBatchParamsExchange = std::chrono::milliseconds(300 + 4);
// The jitter has its own random numbers, so turning it on leaves the oven's noise as it was.
inline constexpr std::uint64_t kBatchJitterStream = 0x6A09E667F3BCC908ULL;

/// The terminal's side of a batch run's exchanges with the simulated regulator (the scenario's
/// oven and law), the answers read as the terminal reads them. Shared by the batch run and the
/// batch tuning session, so that both keep one timing and one reading.
class BatchExchange {
public:
    explicit BatchExchange(const Scenario& scenario);

    RegulatorDevice& Device() { return m_device; }

    /// GET_ALL_PARAMS at switch-on, as connecting reads them: T_FracBits is kept for the
    /// readings from then on.
    const ParamsRead& ReadFirstParams();
    /// GET_ALL_PARAMS sent at `sent`: the ten values as tokens, T_FracBits last.
    const ParamsRead& ReadParams(SimTime sent);
    /// The values of the last GET_ALL_PARAMS.
    const ParamsRead& LastRead() const { return m_lastRead; }

    /// `keyword value` sent at `sent`; the answer.
    std::string Send(SimTime sent, std::string_view keyword, const std::string& value);

    /// GET sent at `tick`: the reading as the terminal takes it, plotted at `point`.
    RecordedSample Get(SimTime tick, std::int64_t point);
    /// `reading` with what only the simulator knows beside it now, stamped `stamped` since START.
    BatchSample Kept(SimTime stamped, const RecordedSample& reading) const;

private:
    RegulatorDevice m_device;
    ParamsRead m_lastRead;
    int m_fracBits = kTFracBits;
};

}  // namespace pidterm
