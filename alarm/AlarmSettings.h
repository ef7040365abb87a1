#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "AlarmKind.h"

namespace pidterm {

/// The alarms the operator chose: each condition on or off with its figures, the sound, and
/// the one action on the regulator. Temperatures in degrees, times in seconds.
struct AlarmSettings {
    struct Limit {
        bool on = false;
        double limit = 0;
        bool operator==(const Limit&) const = default;
    };
    struct Timed {
        bool on = false;
        double seconds = 0;
        bool operator==(const Timed&) const = default;
    };
    struct Rate {
        bool on = false;
        double perMinute = 10;  ///< degrees per minute, either way
        double window = 30;     ///< seconds the rate is taken over
        bool operator==(const Rate&) const = default;
    };
    /// On a temperature above the limit: STOP, SET_T `setPoint` in the field, SAVE, START.
    struct SafeSetPoint {
        bool on = false;
        int setPoint = 0;
        bool operator==(const SafeSetPoint&) const = default;
    };

    Limit above{false, 250};
    Limit below{false, 20};
    /// Half the width of the band around the set point that "away" and "not reaching" judge by.
    double margin = 3;
    Timed away{false, 60};
    Rate rate;
    Timed notReaching{false, 600};
    Timed noSample{false, 10};
    bool recordingStopped = false;
    bool sound = false;
    SafeSetPoint safeSetPoint;

    /// Whether the condition is on.
    bool On(AlarmKind kind) const;
    /// Why the figures cannot be used (a margin, time or rate not above 0, a figure not finite,
    /// a safe set point outside what the regulator accepts); empty when they can.
    std::string Problem() const;

    bool operator==(const AlarmSettings&) const = default;
};

/// The set points the regulator's SET_T accepts: whole degrees from 0 to 250.
inline constexpr int kSafeSetPointMin = 0;
inline constexpr int kSafeSetPointMax = 250;

/// The operator's words for an alarm, with its figures (UTF-8): "Temperature above 250 °C".
std::string AlarmTitle(AlarmKind kind, const AlarmSettings& settings);

/// Reads the command line's alarm list into `settings`, turning on each condition it names:
///
///     above=250,below=20,away=3/60s,rate=10/30s,reach=600s,silence=10s,recording,sound,safe=40
///
/// `away=MARGIN/TIMEs` sets the margin too; `reach=TIMEs` uses the margin; `rate=PER_MINUTE` or
/// `rate=PER_MINUTE/WINDOWs`; a time's `s` may be left out. Returns why the text cannot be read;
/// empty when it was (and `settings` is then valid).
std::string ReadAlarmOption(std::string_view text, AlarmSettings& settings);

}  // namespace pidterm
