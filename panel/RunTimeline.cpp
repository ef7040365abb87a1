#include "RunTimeline.h"

#include <algorithm>
#include <utility>

namespace pidterm {

namespace {

ParamTexts ByField(const ParamsRead& read) {
    ParamTexts texts;
    for (std::size_t i = 0; i < kReadOrder.size(); ++i) {
        texts[static_cast<std::size_t>(kReadOrder[i])] = read[i];
    }
    return texts;
}

// "alarm: above 251.3": the condition's name as the recording has it, in the operator's words.
std::string AlarmLabel(const RunEvent& event) {
    std::string label = "alarm: ";
    for (char c : event.alarm)
        label += c == '_' ? ' ' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!event.value.empty()) label += " " + event.value;
    return label;
}

}  // namespace

RunTimeline::RunTimeline(RunClock& clock, const StepResponseSettings& settings)
    : m_clock(clock), m_steps(settings) {}

void RunTimeline::AddSample(double temperature) {
    const std::size_t sample = m_times.Size();
    const double now = m_clock.Seconds();
    m_times.Append(now);
    // SampleTimes keeps time from going back; the report takes the time as kept.
    m_steps.Add(sample, m_times.TimeAt(sample), temperature);
}

void RunTimeline::AddEvent(const RunEvent& event) {
    switch (event.kind) {
        case RunEventKind::Connected:
            Reported(event.read, false, 0);
            break;
        case RunEventKind::Save:
            Reported(event.read, true, event.sinceSetPointTaken);
            break;
        case RunEventKind::Stop:
            if (!m_stoppedAt) m_stoppedAt = m_clock.Seconds();
            break;
        case RunEventKind::Start:
            Started();
            break;
        case RunEventKind::Clear:
            Cleared();
            break;
        case RunEventKind::LinkLost:
            // Only a run that goes on after it hears of this: the gap is a pause of its own name.
            if (!m_stoppedAt) {
                m_stoppedAt = m_clock.Seconds();
                m_stoppedByLostLink = true;
            }
            break;
        case RunEventKind::Reconnected:
            Reported(event.read, false, 0);
            break;
        case RunEventKind::Alarm:
            if (event.change == "RAISED") Mark(TimelineMarker::Kind::Alarm, AlarmLabel(event));
            break;
        case RunEventKind::Session:
            Mark(TimelineMarker::Kind::Session, "Session: " + event.phase);
            break;
        case RunEventKind::Refused:
        case RunEventKind::End:
        case RunEventKind::SaveCut:  // what it changed comes with the read at the return
            break;
    }
}

std::span<const TimelineMarker> RunTimeline::MarkersBetween(std::size_t begin,
                                                            std::size_t end) const {
    const auto byPosition = [](const TimelineMarker& m, std::size_t p) { return m.position < p; };
    const auto first = std::lower_bound(m_markers.begin(), m_markers.end(), begin, byPosition);
    const auto last = std::lower_bound(first, m_markers.end(), std::max(begin, end), byPosition);
    return {first, last};
}

// A set point change counts from the next sample on; the report's clock starts when the
// regulator acknowledged the new set point, the save's first command.
void RunTimeline::Reported(const ParamsRead& read, bool saved, double sinceSetPointTaken) {
    const ParamTexts texts = ByField(read);
    const std::optional<SetPointReference> reference =
        SetPointReference::Parse(read[kReadSetPoint], read[kReadRange]);
    const std::size_t next = m_times.Size();
    if (saved && m_texts) Mark(TimelineMarker::Kind::Save, SaveLabel(*m_texts, texts));
    // The clock is read once per save, as before the reads were kept: a test's clock moves on
    // with each reading.
    std::optional<double> takenAt;
    if (saved && m_reference && reference) {
        takenAt = m_clock.Seconds() - std::max(sinceSetPointTaken, 0.0);
        m_steps.Change(next, *takenAt, m_reference->setPoint, reference->setPoint);
    }
    m_setPoints.Set(next, reference);
    m_reads.push_back({next, takenAt, read, saved});
    m_texts = texts;
    m_reference = reference;
}

void RunTimeline::Started() {
    if (!m_stoppedAt) return;  // the first START, or one while sampling runs
    const double paused = m_clock.Seconds() - *m_stoppedAt;
    m_stoppedAt.reset();
    const bool lostLink = std::exchange(m_stoppedByLostLink, false);
    Mark(TimelineMarker::Kind::Pause, lostLink ? LinkLostLabel(paused) : PauseLabel(paused));
}

// The values in force stay in force: they hold for the samples to come.
void RunTimeline::Cleared() {
    m_times.Clear();
    m_setPoints.Clear();
    m_setPoints.Set(0, m_reference);
    m_steps.Clear();
    m_markers.clear();
    if (m_reads.empty()) return;
    ReportedValues inForce = std::move(m_reads.back());
    inForce.position = 0;
    inForce.saved = false;
    inForce.takenAt.reset();
    m_reads.assign(1, std::move(inForce));
}

// Only between two samples: before the first there is nothing for a line to part.
void RunTimeline::Mark(TimelineMarker::Kind kind, std::string label) {
    const std::size_t position = m_times.Size();
    if (position == 0) return;
    m_markers.push_back({kind, position, std::move(label)});
}

}  // namespace pidterm
