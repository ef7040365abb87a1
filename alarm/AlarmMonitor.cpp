#include "AlarmMonitor.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

namespace {

// The filtered temperature is the mean of the samples of the last 2 s, as the step reports
// smooth theirs; the noise is read over the last 30 s.
constexpr double kSmoothing = 2;
constexpr double kNoiseWindow = 30;
// The least a limit's hysteresis is: the reading's resolution is 1/16 degree.
constexpr double kMinimumHysteresis = 0.5;
// A rate is judged once its window is this full, and cleared below this share of the rate.
constexpr double kRateCover = 0.9;
constexpr double kRateRelease = 0.8;

}  // namespace

AlarmMonitor::AlarmMonitor(const AlarmSettings& settings)
    : m_settings(settings),
      m_noise(kNoiseWindow, kUnsampledGap),
      m_mean(kSmoothing),
      m_slope(settings.rate.window) {
    m_changes.reserve(2 * kAlarmKindCount);
}

const std::vector<AlarmChange>& AlarmMonitor::SetSettings(const AlarmSettings& settings,
                                                          double now) {
    m_changes.clear();
    const bool newWindow = settings.rate.window != m_settings.rate.window;
    m_settings = settings;
    if (newWindow) m_slope = WindowSlope(settings.rate.window);
    for (AlarmKind kind : kAlarmKinds) {
        AlarmStatus& status = m_status[Index(kind)];
        if (settings.On(kind) || !status.Shown()) continue;
        if (Raised(kind)) m_changes.push_back({kind, AlarmChangeKind::Cleared, now, status.value});
        status.level = AlarmLevel::Off;
    }
    return m_changes;
}

bool AlarmMonitor::Raised(AlarmKind kind) const {
    const AlarmLevel level = m_status[Index(kind)].level;
    return level == AlarmLevel::Active || level == AlarmLevel::Acknowledged;
}

bool AlarmMonitor::AnyShown() const {
    return std::any_of(m_status.begin(), m_status.end(),
                       [](const AlarmStatus& status) { return status.Shown(); });
}

// A raised alarm holds while `hold` does; one not raised is raised by `raise`. Either is false
// for a condition switched off.
void AlarmMonitor::Judge(AlarmKind kind, bool raise, bool hold, double value, double now) {
    AlarmStatus& status = m_status[Index(kind)];
    const bool on = m_settings.On(kind);
    if (Raised(kind)) {
        if (on && hold) {
            status.value = value;
            return;
        }
        status.level =
            status.level == AlarmLevel::Acknowledged ? AlarmLevel::Off : AlarmLevel::Latched;
        status.clearedAt = now;
        m_changes.push_back({kind, AlarmChangeKind::Cleared, now, value});
        return;
    }
    if (!on || !raise) return;
    status = {AlarmLevel::Active, now, 0, value};
    m_changes.push_back({kind, AlarmChangeKind::Raised, now, value});
}

const std::vector<AlarmChange>& AlarmMonitor::Sample(const AlarmSample& sample) {
    m_changes.clear();
    const double now = sample.time;
    if (m_lastSample && now - *m_lastSample > kUnsampledGap) Restart();
    m_lastSample = now;
    m_noise.Add(now, sample.temperature);
    m_mean.Add(now, sample.temperature);
    m_slope.Add(now, sample.temperature);
    const double filtered = m_mean.Get().mean;
    JudgeLimits(sample);
    Follow(sample, filtered);
    JudgeSetPoint(sample, filtered);
    JudgeRate(now);
    Judge(AlarmKind::NoSample, false, false, 0, now);
    return m_changes;
}

// A pause in sampling: the mean and the slope start again on the samples after it.
void AlarmMonitor::Restart() {
    m_mean = TimeWindowStats(kSmoothing);
    m_slope.Clear();
}

void AlarmMonitor::JudgeLimits(const AlarmSample& sample) {
    const double t = sample.temperature;
    const double hysteresis = std::max(kMinimumHysteresis, m_noise.HalfWidth());
    const double above = m_settings.above.limit;
    const double below = m_settings.below.limit;
    Judge(AlarmKind::Above, t > above, t > above - hysteresis, t, sample.time);
    Judge(AlarmKind::Below, t < below, t < below + hysteresis, t, sample.time);
}

// Which set point the temperature is judged against, and whether it has come to it. A change
// the step reports time counts from when the regulator took it; a set point without one (the
// first read, a reconnection) from its first sample.
void AlarmMonitor::Follow(const AlarmSample& sample, double filtered) {
    const StepReport* step = sample.step;
    const bool reported = step != nullptr && step->end == StepReport::End::Running &&
                          sample.setPoint && step->setPointTo == *sample.setPoint;
    const std::optional<double> change =
        reported ? std::optional<double>(step->changeTime) : std::nullopt;
    if (sample.setPoint != m_target || (change && change != m_targetChange)) {
        m_target = sample.setPoint;
        m_targetSince = change.value_or(sample.time);
        m_targetChange = change;
        m_reached = false;
        m_settled = false;
        m_awaySince.reset();
    }
    if (!m_target) return;
    if (std::fabs(filtered - *m_target) <= m_settings.margin) m_reached = true;
    // Settled once for this change: a later excursion is what "away" is there to see.
    if (reported ? step->settlingTime.has_value() : m_reached) m_settled = true;
}

void AlarmMonitor::JudgeSetPoint(const AlarmSample& sample, double filtered) {
    const double now = sample.time;
    const bool outside = m_target && std::fabs(filtered - *m_target) > m_settings.margin;
    if (!outside || !m_settled) m_awaySince.reset();
    if (outside && m_settled && !m_awaySince) m_awaySince = now;
    const bool away = m_awaySince && now - *m_awaySince >= m_settings.away.seconds;
    Judge(AlarmKind::Away, away, outside, filtered, now);
    const bool late =
        m_target && !m_reached && now - m_targetSince >= m_settings.notReaching.seconds;
    Judge(AlarmKind::NotReaching, late, m_target && !m_reached, filtered, now);
}

void AlarmMonitor::JudgeRate(double now) {
    const double perMinute = 60 * m_slope.Slope();
    const bool judged = m_slope.Covered() >= kRateCover * m_settings.rate.window;
    const double rate = m_settings.rate.perMinute;
    Judge(AlarmKind::Rising, judged && perMinute > rate, perMinute > kRateRelease * rate, perMinute,
          now);
    Judge(AlarmKind::Falling, judged && perMinute < -rate, perMinute < -kRateRelease * rate,
          perMinute, now);
}

const std::vector<AlarmChange>& AlarmMonitor::Check(double now) {
    m_changes.clear();
    const double last = m_lastSample ? std::max(*m_lastSample, m_startedAt) : m_startedAt;
    const double silent = now - last;
    const bool late = m_sampling && silent >= m_settings.noSample.seconds;
    Judge(AlarmKind::NoSample, late, m_sampling && silent > 0, silent, now);
    return m_changes;
}

void AlarmMonitor::Started(double now) {
    if (m_sampling) return;
    m_sampling = true;
    m_startedAt = now;
}

void AlarmMonitor::Stopped() {
    m_sampling = false;
}

// The samples go on from 0; the time since the last one still counts for NoSample.
void AlarmMonitor::Cleared() {
    Restart();
}

const std::vector<AlarmChange>& AlarmMonitor::SetRecordingStopped(bool stopped, double now) {
    m_changes.clear();
    Judge(AlarmKind::RecordingStopped, stopped, stopped, 0, now);
    return m_changes;
}

const std::vector<AlarmChange>& AlarmMonitor::Acknowledge(double now) {
    m_changes.clear();
    for (AlarmKind kind : kAlarmKinds) {
        AlarmStatus& status = m_status[Index(kind)];
        if (status.level == AlarmLevel::Active) {
            status.level = AlarmLevel::Acknowledged;
        } else if (status.level == AlarmLevel::Latched) {
            status.level = AlarmLevel::Off;
        } else {
            continue;
        }
        m_changes.push_back({kind, AlarmChangeKind::Acknowledged, now, status.value});
    }
    return m_changes;
}

}  // namespace pidterm
