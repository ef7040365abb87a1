#include "RecordingReplay.h"

#include <chrono>
#include <vector>

#include "SamplingPeriod.h"

namespace pidterm {

RecordingReplay::RecordingReplay(const Recording& recording, const StepResponseSettings& settings)
    : m_timeline(m_clock, settings) {
    PlayAll(recording);
}

RecordingReplay::RecordingReplay(const Recording& tail, const StepResponseSettings& settings,
                                 const Resume& resume)
    : m_timeline(m_clock, settings) {
    m_clock.MoveTo(resume.clock);
    m_timeline.TakeUp(resume.inForce, resume.lastValue);
    PlayAll(tail);
}

void RecordingReplay::PlayAll(const Recording& recording) {
    const std::vector<TimedRunEvent>& events = recording.Events();
    auto next = events.begin();
    // A run whose seconds were let go is timed by its sample numbers, as the graphs were before.
    const bool timed = recording.Seconds().Size() == recording.Size();
    const double period = std::chrono::duration<double>(kSamplingPeriod).count();
    for (std::size_t sample = 0; sample < recording.Size(); ++sample) {
        // An event at a sample's position happened before that sample was taken.
        for (; next != events.end() && next->position <= sample; ++next)
            Play(*next);
        m_clock.MoveTo(timed ? recording.Seconds().YAt(sample)
                             : static_cast<double>(sample) * period);
        m_timeline.AddSample(recording.Temperature().YAt(sample));
    }
    for (; next != events.end(); ++next)
        Play(*next);
}

// A CLEAR would fold the timeline's sample numbers back to 0, which the reopened run's X does
// not do.
void RecordingReplay::Play(const TimedRunEvent& event) {
    if (event.event.kind == RunEventKind::Clear) return;
    m_clock.MoveTo(event.seconds);
    m_timeline.AddEvent(event.event);
}

}  // namespace pidterm
