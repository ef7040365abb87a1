/*
 * Turns alarm kinds and changes into the words of a recording's ALARM row and back, through two
 * tables indexed by enum value.
 */
#include "AlarmKind.h"

namespace pidterm {

namespace {

// Must keep the order of AlarmKind, as Index picks the entry; a list left too short still compiles
// and leaves empty names at its end.
constexpr std::array<std::string_view, kAlarmKindCount> kNames = {
    "ABOVE", "BELOW", "AWAY", "RISING", "FALLING", "NOT_REACHING", "NO_SAMPLE", "RECORDING_STOPPED",
};

constexpr std::array<std::string_view, 3> kChangeNames = {"RAISED", "CLEARED", "ACKNOWLEDGED"};

}  // namespace

std::string_view AlarmName(AlarmKind kind) {
    return kNames[Index(kind)];
}

std::optional<AlarmKind> AlarmKindNamed(std::string_view name) {
    for (AlarmKind kind : kAlarmKinds)
        if (kNames[Index(kind)] == name) return kind;
    return std::nullopt;
}

std::string_view AlarmChangeName(AlarmChangeKind change) {
    return kChangeNames[static_cast<std::size_t>(change)];
}

std::optional<AlarmChangeKind> AlarmChangeNamed(std::string_view name) {
    for (std::size_t i = 0; i < kChangeNames.size(); ++i)
        if (kChangeNames[i] == name) return static_cast<AlarmChangeKind>(i);
    return std::nullopt;
}

}  // namespace pidterm
