/*
 * Carries a tuning session over the live run: samples and a lost link come in through the watcher
 * calls, wait in m_samples and m_lostAt, and reach the session when Deliver is called. The
 * m_pending callback announces that something waits, so the session itself does not run inside the
 * panel's tick. Saves go the other way, through SaveAsOperator, and their result is read from the
 * timeline the panel feeds. The noise band has its own buffer, which fills whether or not a window
 * is attached.
 */
#include "PanelSelfTune.h"

#include <algorithm>
#include <utility>

namespace pidterm {

PanelSelfTune::PanelSelfTune(const Services& services) : m_services(services) {}

std::optional<ParamsRead> PanelSelfTune::InForce() const {
    const std::vector<ReportedValues>& reads = m_services.timeline.Reads();
    if (reads.empty()) return std::nullopt;
    return reads.back().read;
}

double PanelSelfTune::NoiseBand() const {
    if (m_newest.empty()) return 0;
    const auto [least, most] = std::minmax_element(m_newest.begin(), m_newest.end());
    // Readings between 149.8 and 150.4 give a band of 0.3, to be taken as plus or minus; a single
    // outlier widens it until kNoiseSamples newer readings have pushed it out.
    return (*most - *least) / 2;
}

void PanelSelfTune::StartSampling() {
    if (!m_services.sampling.Sampling()) m_services.sampling.Start();
}

void PanelSelfTune::Deliver(SelfTuneSession& session) {
    // Taken first: a save the session makes passes events, and a sample may come meanwhile.
    const std::vector<SessionSample> samples = std::exchange(m_samples, {});
    for (const SessionSample& sample : samples)
        session.Sample(sample);
    // Emptied as it is handed on, so one loss is told once; it goes after the samples because they
    // were taken before it.
    if (m_lostAt) session.LinkLost(*std::exchange(m_lostAt, std::nullopt));
}

void PanelSelfTune::Discard() {
    m_samples.clear();
    m_lostAt.reset();
}

SelfTunePanel::SaveOutcome PanelSelfTune::Save(const FieldTexts& texts) {
    SaveOutcome outcome;
    const std::size_t readsBefore = m_services.timeline.Reads().size();
    // A save counts when it also added a read to the timeline; without that there is no read-back
    // to return, and an older one would pass for the new values.
    if (!SaveAsOperator(m_services.panel, m_services.sampling, m_services.putField, texts) ||
        m_services.timeline.Reads().size() == readsBefore) {
        outcome.kind = SaveOutcome::Kind::LinkLost;
        return outcome;
    }
    // A refused value has ended the program by now: what is left was acknowledged and read back.
    const ReportedValues& reread = m_services.timeline.Reads().back();
    outcome.read = reread.read;
    outcome.setPointTaken = reread.takenAt.value_or(Now());
    return outcome;
}

void PanelSelfTune::Mark(SelfTunePhase phase, const std::string& detail) {
    m_services.panel.Report(RunEvent::Session(SelfTunePhaseName(phase), detail));
}

void PanelSelfTune::SampleRecorded(const RecordedSample& sample) {
    const RunTimeline& timeline = m_services.timeline;
    SessionSample taken;
    // The timeline's own time for the newest sample, so the session and the plot agree; the clock
    // stands in while the timeline is empty.
    taken.seconds = timeline.Size() > 0 ? timeline.Times().TimeAt(timeline.Size() - 1) : Now();
    taken.temperature = sample.temperature;
    taken.p = sample.proportional;
    taken.i = sample.integral;
    taken.d = sample.differential;
    m_newest.push_back(sample.temperature);
    if (m_newest.size() > kNoiseSamples) m_newest.pop_front();
    // Kept only while a window takes them: a run sampled for months without one keeps none.
    if (!m_pending) return;
    m_samples.push_back(taken);
    m_pending();
}

void PanelSelfTune::EventReported(const RunEvent& event) {
    if (event.kind != RunEventKind::LinkLost) return;
    // Kept even with no window to call, until Deliver or Discard takes it.
    m_lostAt = Now();
    if (m_pending) m_pending();
}

}  // namespace pidterm
