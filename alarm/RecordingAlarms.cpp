/*
 * Replays a recording's events and samples through a timeline and an AlarmMonitor of its own, and
 * gathers each change the monitor makes with the sample position it fell on. PlayAll sets the
 * order and Player does the judging, on a clock that the replay itself moves. The two
 * RecordingAlarms differ in where a sample's seconds come from and in whether the replay can be
 * stopped. The remaining functions put a gathered change into words.
 */
#include "RecordingAlarms.h"

#include <chrono>
#include <cmath>

#include "AlarmWatch.h"
#include "RecordingTime.h"
#include "RunClock.h"
#include "RunTimeline.h"
#include "SamplingPeriod.h"

namespace pidterm {

namespace {

// One replay's state, good for one pass. Sample positions must count up from 0 without a gap,
// because a position also indexes the timeline, which is given one sample per call.
class Player {
public:
    Player(const AlarmSettings& settings, const StepResponseSettings& band)
        : m_timeline(m_clock, band), m_monitor(settings) {}

    // A CLEAR would fold the timeline's sample numbers back to 0, which the reopened run's X
    // does not do; the ALARM rows are the live run's, not these.
    void Play(const TimedRunEvent& event) {
        const RunEventKind kind = event.event.kind;
        if (kind == RunEventKind::Clear || kind == RunEventKind::Alarm) return;
        m_clock.MoveTo(event.seconds);
        m_timeline.AddEvent(event.event);
        if (kind == RunEventKind::Start) m_monitor.Started(m_clock.Seconds());
        if (kind == RunEventKind::Stop) m_monitor.Stopped();
    }

    void Sample(std::size_t position, double seconds, double temperature) {
        m_clock.MoveTo(seconds);
        const double now = m_clock.Seconds();
        // Checked before the sample is added, while the last sample is still the earlier one. With
        // NoSample at 10 s and samples at 20 and 35 s, the check sees 15 s of silence and raises
        // it, and the sample below clears it at the same position.
        Keep(position, m_monitor.Check(now));
        m_timeline.AddSample(temperature);
        const double time = m_timeline.Times().TimeAt(position);
        const std::optional<SetPointReference> reference = m_timeline.SetPoints().At(position);
        const std::optional<double> setPoint =
            reference ? std::optional<double>(reference->setPoint) : std::nullopt;
        Keep(position,
             m_monitor.Sample({time, temperature, setPoint, m_timeline.Steps().Current()}));
    }

    std::vector<RecordedAlarm> Take() { return std::move(m_alarms); }

private:
    void Keep(std::size_t position, const std::vector<AlarmChange>& changes) {
        for (const AlarmChange& change : changes)
            m_alarms.push_back({position, change});
    }

    // Declared before the timeline, whose constructor takes it: members are built in this order
    // and destroyed in reverse.
    RecordedRunClock m_clock;
    RunTimeline m_timeline;
    AlarmMonitor m_monitor;
    std::vector<RecordedAlarm> m_alarms;
};

// Every sample and event of `recording` through `player`, each sample at `secondsAt(sample)`;
// false when stopped first.
template <typename SecondsAt>
bool PlayAll(const Recording& recording, Player& player, SecondsAt secondsAt,
             const std::stop_token& stop) {
    constexpr std::size_t kStopCheck = 4096;
    const std::vector<TimedRunEvent>& events = recording.Events();
    // Only moves forward, so the events must be in order of position; those at Size() or beyond
    // follow the last sample and are not played.
    auto next = events.begin();
    for (std::size_t sample = 0; sample < recording.Size(); ++sample) {
        if (sample % kStopCheck == 0 && stop.stop_requested()) return false;
        // An event at a sample's position happened before that sample was taken.
        for (; next != events.end() && next->position <= sample; ++next)
            player.Play(*next);
        player.Sample(sample, secondsAt(sample), recording.Temperature().YAt(sample));
    }
    return true;
}

std::string Lowered(std::string_view name) {
    std::string text;
    for (char c : name)
        text += c == '_' ? ' ' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

std::vector<RecordedAlarm> RecordingAlarms(const Recording& recording,
                                           const AlarmSettings& settings,
                                           const StepResponseSettings& band) {
    Player player(settings, band);
    // A run whose seconds were let go is timed by its sample numbers.
    const bool timed = recording.Seconds().Size() == recording.Size();
    const double period = std::chrono::duration<double>(kSamplingPeriod).count();
    // The empty stop token can never ask for a stop, so the result needs no check.
    PlayAll(recording, player,
            [&](std::size_t sample) {
                return timed ? recording.Seconds().YAt(sample)
                             : static_cast<double>(sample) * period;
            },
            {});
    return player.Take();
}

std::vector<RecordedAlarm> RecordingAlarms(const Recording& recording, const SampleTimes& times,
                                           const AlarmSettings& settings,
                                           const StepResponseSettings& band, std::stop_token stop) {
    Player player(settings, band);
    const auto secondsAt = [&times](std::size_t sample) { return times.TimeAt(sample); };
    // A stopped replay gives an empty list, not the part judged so far; only the caller's token
    // tells it from a run without alarms.
    if (!PlayAll(recording, player, secondsAt, stop)) return {};
    return player.Take();
}

std::string RecordedAlarmLabel(const RecordedAlarm& alarm) {
    return "alarm: " + Lowered(AlarmName(alarm.change.kind)) + " " +
           AlarmValueText(alarm.change.value);
}

// The title takes its figures from `settings`, so pass the ones the alarm was judged with, or the
// line names another limit.
std::string RecordedAlarmLine(const RecordedAlarm& alarm, RunTime start,
                              const AlarmSettings& settings) {
    // The change's time is in seconds from the start, rounded to the millisecond: 12.3456 adds
    // 12346. The start's UTC offset is kept for the whole run.
    const RunTime when{start.unixMillis + std::llround(alarm.change.time * 1000),
                       start.utcOffsetMinutes};
    char stamp[RecordingTime::kLength + 1] = {};
    RecordingTime::Format(when, stamp);
    // "2026-12-13T14:05:16.200+01:00" to the second, the date and the time apart.
    std::string line(stamp, 19);
    line[10] = ' ';
    return line + "  " + Lowered(AlarmChangeName(alarm.change.change)) + "  " +
           AlarmTitle(alarm.change.kind, settings) + "  (" + AlarmValueText(alarm.change.value) +
           ")";
}

}  // namespace pidterm
