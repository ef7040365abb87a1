#include "DesktopAlarms.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include "AlarmBanner.h"

namespace pidterm {

namespace {

// How long a tray message stays, and how long the taskbar entry flashes (0: until the window is
// activated).
constexpr int kTrayMessageMs = 10000;

}  // namespace

DesktopAlarms::DesktopAlarms(const std::vector<Place>& places, std::function<void()> acknowledge,
                             std::function<void()> safeSetPoint)
    : m_safeSetPoint(std::move(safeSetPoint)) {
    for (const Place& place : places) {
        m_banners.push_back(new AlarmBanner(place.window, place.banner, acknowledge));
        m_windows.emplace_back(place.window);
    }
}

DesktopAlarms::~DesktopAlarms() {
    delete m_tray;
}

void DesktopAlarms::ShowAlarms(const std::vector<ShownAlarm>& alarms) {
    for (AlarmBanner* banner : m_banners)
        banner->Show(alarms);
}

void DesktopAlarms::Alert(const ShownAlarm& alarm, bool sound) {
    const QString text = QString::fromStdString(alarm.text);
    m_alerts << text;
    for (QWidget* window : m_windows)
        if (window != nullptr && window->isVisible()) QApplication::alert(window, 0);
    if (sound) QApplication::beep();
    // Only where the desktop shows a tray: elsewhere the banner and the taskbar are all there is.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    if (m_tray == nullptr) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon());
        m_tray->setToolTip(QStringLiteral("pidterm alarms"));
    }
    m_tray->show();
    m_tray->showMessage(QStringLiteral("pidterm alarm"), text, QSystemTrayIcon::Warning,
                        kTrayMessageMs);
}

// Queued: the alarm was raised inside the sample, which must end before the save begins.
void DesktopAlarms::SafeSetPointDue() {
    if (m_safeSetPoint) QTimer::singleShot(0, QApplication::instance(), m_safeSetPoint);
}

}  // namespace pidterm
