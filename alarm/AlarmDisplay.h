#pragma once

#include <string>
#include <vector>

#include "AlarmKind.h"
#include "AlarmMonitor.h"

namespace pidterm {

/// One alarm as the banner shows it.
struct ShownAlarm {
    AlarmKind kind = AlarmKind::Above;
    AlarmLevel level = AlarmLevel::Active;
    /// UTF-8: "Temperature above 250 °C since 14:05:09 (251.3)" with the value it was raised
    /// with, and ", cleared 14:07:12" once its condition went.
    std::string text;

    bool operator==(const ShownAlarm&) const = default;
};

/// What the windows do with the alarms; AlarmWatch calls it on the window thread.
class AlarmDisplay {
public:
    virtual ~AlarmDisplay() = default;

    /// The banner's alarms, oldest first; empty: no banner.
    virtual void ShowAlarms(const std::vector<ShownAlarm>& alarms) = 0;
    /// An alarm was raised: the taskbar entry, the desktop's notification, the sound if `sound`.
    virtual void Alert(const ShownAlarm& alarm, bool sound) = 0;
    /// The safe set point is due: call AlarmWatch::TakeSafeSetPoint once the sample that raised
    /// it is done (never from inside this call).
    virtual void SafeSetPointDue() = 0;
};

}  // namespace pidterm
