#include "StepResponse.h"

namespace pidterm {

StepResponse::StepResponse(const StepResponseSettings& settings) : m_settings(settings) {}

void StepResponse::Change(std::size_t sample, double seconds, double from, double to) {
    // A change no sample was taken under (two SAVEs in one pause) has no response to report:
    // the one after it takes its place, from the set point before it.
    if (m_tracker && m_tracker->Report().samples == 0) {
        from = m_reports.back().setPointFrom;
        m_tracker.reset();
        m_reports.pop_back();
    }
    if (from == to) {
        // Back to where the previous change went: its response goes on as if nothing came.
        if (m_ended) {
            m_tracker = std::move(m_ended);
            m_ended.reset();
            m_reports.back() = m_tracker->Report();
        }
        return;
    }
    if (m_tracker) {
        m_ended = *m_tracker;  // as it ran, for a change taken back before any sample
        m_tracker->End(seconds);
        m_reports.back() = m_tracker->Report();
    }
    m_tracker.emplace(m_settings, sample, seconds, from, to, m_lastValue);
    m_reports.push_back(m_tracker->Report());
}

void StepResponse::Add(std::size_t sample, double seconds, double value) {
    m_lastValue = value;
    if (!m_tracker) return;
    if (sample < m_tracker->Report().changeSample) {
        m_tracker->Before(value);
    } else {
        m_tracker->Add(seconds, value);
        m_ended.reset();  // the newest change has a response now: it stays
    }
    m_reports.back() = m_tracker->Report();
}

void StepResponse::Clear() {
    m_tracker.reset();
    m_ended.reset();
    m_reports.clear();
    m_lastValue.reset();
}

}  // namespace pidterm
