/*
 * Buffers what the panel reports about the run and passes it to an attached session when Pump is
 * called, outside the panel's tick. The session may call Save from within Pump; Save drives the
 * panel through stop, fields, save and start, then judges the result by the reads the timeline
 * gained. The events reported meanwhile come back through EventReported, which keeps m_sampling
 * and m_lost up to date. Once m_lost is set it stays set, and further saves are answered with
 * LinkLost.
 */
#include "PanelSession.h"

namespace pidterm {

PanelSession::PanelSession(const Services& services) : m_services(services) {}

ParamsRead PanelSession::InForce() const {
    const std::vector<ReportedValues>& reads = m_services.timeline.Reads();
    return reads.empty() ? ParamsRead{} : reads.back().read;
}

void PanelSession::SampleRecorded(const RecordedSample& sample) {
    const RunTimeline& timeline = m_services.timeline;
    // A sample's time comes from the timeline's newest entry, so without one there is nothing to
    // date it by.
    if (timeline.Size() == 0) return;
    m_pending.push_back({timeline.Times().TimeAt(timeline.Size() - 1), sample.temperature,
                         sample.proportional, sample.integral, sample.differential});
}

void PanelSession::EventReported(const RunEvent& event) {
    switch (event.kind) {
        case RunEventKind::Start:
            m_sampling = true;
            break;
        case RunEventKind::Stop:
            m_sampling = false;
            break;
        case RunEventKind::LinkLost:
            // A reconnect brings the run back, never the session.
            m_sampling = false;
            // The first loss gives the time; a later one does not move it.
            if (!m_lost) m_lostAt = Now();
            m_lost = true;
            break;
        default:
            break;
    }
}

void PanelSession::Pump() {
    if (m_session == nullptr) return;
    std::vector<SessionSample> samples;
    // Swapped out before the loop: a save made by the session can bring new samples, which then
    // wait in m_pending for the next call instead of changing the vector being walked.
    samples.swap(m_pending);
    for (const SessionSample& sample : samples)
        m_session->Sample(sample);
    if (m_lost) m_session->LinkLost(m_lostAt);
}

SelfTunePanel::SaveOutcome PanelSession::Save(const FieldTexts& texts) {
    ControlPanel& panel = m_services.panel;
    if (m_lost || panel.Keeper().IsLost()) return {SaveOutcome::Kind::LinkLost, {}, 0};
    const std::size_t readsBefore = m_services.timeline.Reads().size();
    // Read before Stop, since a reported STOP clears m_sampling and the need to start again would
    // be forgotten.
    const bool wasSampling = m_sampling;
    m_services.sampling.Stop();
    for (std::size_t i = 0; i < texts.size(); ++i)
        m_services.putField(kReadOrder[i], texts[i]);
    // A refused value ends the program here, as the operator's would; a lost link the panel
    // keeps returns with the run kept and the link lost.
    panel.Save();
    const std::vector<ReportedValues>& reads = m_services.timeline.Reads();
    // The new read must also be marked as saved: a reconnect adds a read too, and that one does
    // not prove the values were taken.
    if (panel.Keeper().IsLost() || reads.size() == readsBefore || !reads.back().saved)
        return {SaveOutcome::Kind::LinkLost, {}, 0};
    const ReportedValues& read = reads.back();
    if (wasSampling) m_services.sampling.Start();
    return {SaveOutcome::Kind::Acknowledged, read.read, read.takenAt.value_or(Now())};
}

void PanelSession::Mark(SelfTunePhase phase, const std::string& detail) {
    m_services.panel.Report(RunEvent::Session(SelfTunePhaseName(phase), detail));
}

}  // namespace pidterm
