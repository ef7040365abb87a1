#include "RecordingAlarms.h"

#include <chrono>

#include "RunClock.h"
#include "RunTimeline.h"
#include "SamplingPeriod.h"

namespace pidterm {

namespace {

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

    RecordedRunClock m_clock;
    RunTimeline m_timeline;
    AlarmMonitor m_monitor;
    std::vector<RecordedAlarm> m_alarms;
};

}  // namespace

std::vector<RecordedAlarm> RecordingAlarms(const Recording& recording,
                                           const AlarmSettings& settings,
                                           const StepResponseSettings& band) {
    Player player(settings, band);
    const std::vector<TimedRunEvent>& events = recording.Events();
    auto next = events.begin();
    // A run whose seconds were let go is timed by its sample numbers.
    const bool timed = recording.Seconds().Size() == recording.Size();
    const double period = std::chrono::duration<double>(kSamplingPeriod).count();
    for (std::size_t sample = 0; sample < recording.Size(); ++sample) {
        // An event at a sample's position happened before that sample was taken.
        for (; next != events.end() && next->position <= sample; ++next)
            player.Play(*next);
        const double seconds =
            timed ? recording.Seconds().YAt(sample) : static_cast<double>(sample) * period;
        player.Sample(sample, seconds, recording.Temperature().YAt(sample));
    }
    return player.Take();
}

}  // namespace pidterm
