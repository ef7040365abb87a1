/*
 * Keeps the current alarm settings, the settings store and the apply callback in step. The
 * constructor starts from the session's settings or the stored ones and applies them; Choose asks
 * the dialog, then stores and applies the answer. Load and Store walk the same key lists, which
 * pass each field by reference to a callback that fills it or writes it out.
 */
#include "AlarmChoice.h"

namespace pidterm {

namespace {

const QString kPrefix = QStringLiteral("alarms/");

// Each stored choice under its key, so that loading and storing cannot disagree.
template <typename F>
void EachFlag(AlarmSettings& s, F f) {
    f("above", s.above.on);
    f("below", s.below.on);
    f("away", s.away.on);
    f("rate", s.rate.on);
    f("reach", s.notReaching.on);
    f("silence", s.noSample.on);
    f("recording", s.recordingStopped);
    f("sound", s.sound);
    f("safe", s.safeSetPoint.on);
}

// The safe set point is an int, so it is not in this list and Load and Store handle it separately.
template <typename F>
void EachNumber(AlarmSettings& s, F f) {
    f("aboveLimit", s.above.limit);
    f("belowLimit", s.below.limit);
    f("margin", s.margin);
    f("awaySeconds", s.away.seconds);
    f("ratePerMinute", s.rate.perMinute);
    f("rateWindow", s.rate.window);
    f("reachSeconds", s.notReaching.seconds);
    f("silenceSeconds", s.noSample.seconds);
}

}  // namespace

// The store is read even when `session` is given, because value_or evaluates its argument, but
// nothing is written.
AlarmChoice::AlarmChoice(SettingsStore& settings, AlarmsDialog& dialog, Apply apply,
                         const std::optional<AlarmSettings>& session)
    : m_settings(settings),
      m_dialog(dialog),
      m_apply(std::move(apply)),
      m_current(session.value_or(Load(settings))) {
    if (m_apply) m_apply(m_current);
}

void AlarmChoice::Choose(QWidget* parent) {
    const std::optional<AlarmSettings> chosen = m_dialog.Ask(m_current, parent);
    if (!chosen) return;
    m_current = *chosen;
    Store(m_settings, m_current);
    if (m_apply) m_apply(m_current);
}

// One unusable figure discards the whole stored choice, flags included, in favour of the defaults.
AlarmSettings AlarmChoice::Load(const SettingsStore& settings) {
    AlarmSettings s;
    EachFlag(s, [&settings](const char* key, bool& on) {
        // The field's present value is the fallback, so a missing key keeps the default.
        on = settings.Flag(kPrefix + QLatin1String(key), on);
    });
    EachNumber(s, [&settings](const char* key, double& value) {
        value = settings.Number(kPrefix + QLatin1String(key)).value_or(value);
    });
    // The store gives a double and the cast drops its fraction: 60.7 becomes 60.
    if (auto safe = settings.Number(kPrefix + QStringLiteral("safeSetPoint")))
        s.safeSetPoint.setPoint = static_cast<int>(*safe);
    // A store edited by hand, or from another version: what cannot be used is not used.
    if (!s.Problem().empty()) return {};
    return s;
}

void AlarmChoice::Store(SettingsStore& settings, const AlarmSettings& alarms) {
    // A copy, because EachFlag and EachNumber take their settings by mutable reference.
    AlarmSettings s = alarms;
    EachFlag(s, [&settings](const char* key, bool& on) {
        settings.SetFlag(kPrefix + QLatin1String(key), on);
    });
    EachNumber(s, [&settings](const char* key, double& value) {
        settings.SetNumber(kPrefix + QLatin1String(key), value);
    });
    settings.SetNumber(kPrefix + QStringLiteral("safeSetPoint"), s.safeSetPoint.setPoint);
}

}  // namespace pidterm
