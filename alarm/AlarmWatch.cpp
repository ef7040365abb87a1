/*
 * Feeds the live run's samples, events and regular checks to the alarm monitor and carries the
 * changes it returns to the panel, the banner and the desktop. Publish reports the changes,
 * rebuilds the banner and then alerts. The monitor judges by seconds on the timeline's clock,
 * while the time of day serves only the banner's text. The safe set point takes two steps: Publish
 * marks it due and tells the display, and a later call of TakeSafeSetPoint does the save.
 */
#include "AlarmWatch.h"

#include <cmath>
#include <cstdio>

#include "OperatorSave.h"

namespace pidterm {

std::string AlarmValueText(double value) {
    char text[32];
    // -0.004 would print as "-0.00" and end up as "-0"; it gives "0" instead.
    std::snprintf(text, sizeof text, "%.2f", std::fabs(value) < 0.005 ? 0.0 : value);
    std::string out = text;
    // The point stops the loop, so zeros of the whole part stay: "250.00" becomes "250." and then
    // "250".
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

AlarmWatch::AlarmWatch(const Services& services, const AlarmSettings& settings)
    : m_services(services), m_monitor(settings) {}

std::string AlarmWatch::TimeOfDay() {
    const auto when = m_services.clock.Wall();
    const auto unixSeconds =
        std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
    const std::int64_t local =
        unixSeconds + std::int64_t{m_services.clock.UtcOffsetMinutes(when)} * 60;
    // In C++ the remainder of a negative number is negative, so a day is added and the remainder
    // taken again: -3600 gives 82800, which is 23:00:00.
    const std::int64_t ofDay = ((local % 86400) + 86400) % 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
    return text;
}

void AlarmWatch::SetSettings(const AlarmSettings& settings) {
    Publish(m_monitor.SetSettings(settings, Now()));
    // Drops a set point still due, so that switching the action on again later does not carry out
    // an old alarm.
    if (!settings.safeSetPoint.on) m_safeDue = false;
}

void AlarmWatch::SampleRecorded(const RecordedSample& sample) {
    const RunTimeline& timeline = m_services.timeline;
    // On an empty timeline Size() - 1 would wrap round to a huge index. The timeline must already
    // hold the sample when this runs, as its last entry supplies the time and the set point.
    if (timeline.Size() == 0) return;
    const std::size_t last = timeline.Size() - 1;
    const std::optional<SetPointReference> reference = timeline.SetPoints().At(last);
    AlarmSample judged;
    judged.time = timeline.Times().TimeAt(last);
    judged.temperature = sample.temperature;
    if (reference) judged.setPoint = reference->setPoint;
    judged.step = timeline.Steps().Current();
    Publish(m_monitor.Sample(judged));
    JudgeRecording(judged.time);
}

void AlarmWatch::EventReported(const RunEvent& event) {
    switch (event.kind) {
        case RunEventKind::Start:
            m_monitor.Started(Now());
            break;
        case RunEventKind::Stop:
            m_monitor.Stopped();
            break;
        case RunEventKind::Clear:
            m_monitor.Cleared();
            break;
        default:
            break;
    }
}

void AlarmWatch::Check() {
    const double now = Now();
    Publish(m_monitor.Check(now));
    JudgeRecording(now);
}

void AlarmWatch::JudgeRecording(double now) {
    const bool stopped = m_services.recorder != nullptr && !m_services.recorder->Notice().empty();
    Publish(m_monitor.SetRecordingStopped(stopped, now));
}

void AlarmWatch::Acknowledge() {
    Publish(m_monitor.Acknowledge(Now()));
}

// Each change is reported through the panel, so the recording and the timeline take it as they
// take the operator's own events; the banner is redrawn once for them all.
void AlarmWatch::Publish(const std::vector<AlarmChange>& changes) {
    if (changes.empty()) return;
    const std::vector<AlarmChange> copy = changes;  // reporting may judge again
    const std::string now = TimeOfDay();
    std::vector<ShownAlarm> raised;
    for (const AlarmChange& change : copy) {
        const std::size_t i = Index(change.kind);
        if (change.change == AlarmChangeKind::Raised) {
            m_raisedAt[i] = now;
            m_raisedValue[i] = change.value;
            m_clearedAt[i].clear();
        }
        if (change.change == AlarmChangeKind::Cleared) m_clearedAt[i] = now;
        m_services.panel.Report(RunEvent::Alarm(std::string(AlarmName(change.kind)),
                                                std::string(AlarmChangeName(change.change)),
                                                AlarmValueText(change.value)));
        if (change.change != AlarmChangeKind::Raised) continue;
        raised.push_back({change.kind, AlarmLevel::Active, ""});
        if (change.kind == AlarmKind::Above && Settings().safeSetPoint.on) m_safeDue = true;
    }
    // Built from the monitor's status, not from the changes, so alarms that did not change stay on
    // the banner.
    std::vector<ShownAlarm> shown;
    for (AlarmKind kind : kAlarmKinds) {
        const AlarmStatus& status = m_monitor.Status(kind);
        if (!status.Shown()) continue;
        const std::size_t i = Index(kind);
        std::string text = AlarmTitle(kind, Settings()) + " since " + m_raisedAt[i] + " (" +
                           AlarmValueText(m_raisedValue[i]) + ")";
        if (status.level == AlarmLevel::Latched) text += ", cleared " + m_clearedAt[i];
        shown.push_back({kind, status.level, std::move(text)});
    }
    m_services.display.ShowAlarms(shown);
    // An alarm that reporting has already taken off the banner finds no line here and is not
    // announced.
    for (const ShownAlarm& alarm : raised) {
        for (const ShownAlarm& line : shown)
            if (line.kind == alarm.kind) m_services.display.Alert(line, Settings().sound);
    }
    if (m_safeDue) m_services.display.SafeSetPointDue();
}

void AlarmWatch::TakeSafeSetPoint(SamplingController& sampling, const PutField& putField) {
    if (!m_safeDue) return;
    // Reset before the checks, so a call that cannot save still uses the alarm up; Above must be
    // raised anew to make it due again.
    m_safeDue = false;
    const AlarmSettings& settings = Settings();
    const std::vector<ReportedValues>& reads = m_services.timeline.Reads();
    // A value the regulator refuses would end the program: only a set point it accepts, and
    // the values it reported itself for the rest.
    if (!settings.safeSetPoint.on || !settings.Problem().empty() || reads.empty()) return;
    SavedTexts texts;
    for (std::size_t i = 0; i < kReadOrder.size(); ++i)
        texts[static_cast<std::size_t>(kReadOrder[i])] = reads.back().read[i];
    // Comes after the loop so that a T read back cannot overwrite it.
    texts[static_cast<std::size_t>(ParamField::T)] = std::to_string(settings.safeSetPoint.setPoint);
    SaveAsOperator(m_services.panel, sampling, putField, texts);
}

}  // namespace pidterm
