#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pidterm {

/// The conditions an alarm watches, each on or off in AlarmSettings.
enum class AlarmKind {
    Above,             ///< the temperature above a limit
    Below,             ///< the temperature below a limit
    Away,              ///< away from a settled set point by more than the margin for a time
    Rising,            ///< rising faster than a rate
    Falling,           ///< falling faster than a rate
    NotReaching,       ///< a set point not come within the margin after a time
    NoSample,          ///< no sample for a time while sampling runs
    RecordingStopped,  ///< the recording stopped by itself (a full disk)
};

inline constexpr std::size_t kAlarmKindCount = 8;
inline constexpr std::array<AlarmKind, kAlarmKindCount> kAlarmKinds = {
    AlarmKind::Above,   AlarmKind::Below,       AlarmKind::Away,     AlarmKind::Rising,
    AlarmKind::Falling, AlarmKind::NotReaching, AlarmKind::NoSample, AlarmKind::RecordingStopped,
};

inline constexpr std::size_t Index(AlarmKind kind) {
    return static_cast<std::size_t>(kind);
}

/// The name a recording's ALARM row gives the condition: ABOVE, BELOW, AWAY, RISING, FALLING,
/// NOT_REACHING, NO_SAMPLE, RECORDING_STOPPED.
std::string_view AlarmName(AlarmKind kind);
/// The condition an ALARM row names; nothing for a name not listed above.
std::optional<AlarmKind> AlarmKindNamed(std::string_view name);

/// What happened to an alarm.
enum class AlarmChangeKind {
    Raised,        ///< its condition became true
    Cleared,       ///< its condition became false again
    Acknowledged,  ///< the operator acknowledged it
};

/// RAISED, CLEARED, ACKNOWLEDGED, as a recording's ALARM row says it.
std::string_view AlarmChangeName(AlarmChangeKind change);
std::optional<AlarmChangeKind> AlarmChangeNamed(std::string_view name);

}  // namespace pidterm
