#pragma once

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "AlarmDisplay.h"

class QSystemTrayIcon;

namespace pidterm {

class AlarmBanner;

/// The alarms on the desktop: a banner on each of the given windows, the taskbar entry flashed
/// (QApplication::alert), a tray message where the desktop has a system tray (nothing where it
/// has none), and the system's beep when the sound is chosen.
class DesktopAlarms final : public AlarmDisplay {
public:
    struct Place {
        QWidget* window;
        QRect banner;  ///< where the banner covers the window
    };

    /// `acknowledge` is what the banners' button does, `safeSetPoint` what is run, after the
    /// sample that raised it, when the safe set point is due. The windows must outlive this.
    DesktopAlarms(const std::vector<Place>& places, std::function<void()> acknowledge,
                  std::function<void()> safeSetPoint);
    ~DesktopAlarms() override;

    void ShowAlarms(const std::vector<ShownAlarm>& alarms) override;
    void Alert(const ShownAlarm& alarm, bool sound) override;
    void SafeSetPointDue() override;

    const std::vector<AlarmBanner*>& Banners() const { return m_banners; }
    /// The alerts given, for the tests: the texts in order.
    const QStringList& Alerts() const { return m_alerts; }

private:
    std::vector<AlarmBanner*> m_banners;
    std::vector<QPointer<QWidget>> m_windows;
    std::function<void()> m_safeSetPoint;
    QSystemTrayIcon* m_tray = nullptr;
    QStringList m_alerts;
};

}  // namespace pidterm
