#pragma once

#include <chrono>
#include <cstdint>

namespace pidterm {

/// The clocks a recording is stamped with.
class RecordingClock {
public:
    virtual ~RecordingClock() = default;

    /// A time that only ever goes forward, whatever is done to the wall clock.
    virtual std::chrono::steady_clock::time_point Steady() = 0;

    /// The wall clock now.
    virtual std::chrono::system_clock::time_point Wall() = 0;

    /// The local time's offset from UTC at `when`, in minutes east of Greenwich.
    virtual std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point when) = 0;
};

/// The machine's clocks and time zone.
class SystemRecordingClock final : public RecordingClock {
public:
    std::chrono::steady_clock::time_point Steady() override;
    std::chrono::system_clock::time_point Wall() override;
    std::int32_t UtcOffsetMinutes(std::chrono::system_clock::time_point when) override;
};

}  // namespace pidterm
