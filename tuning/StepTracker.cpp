#include "StepTracker.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

StepTracker::StepTracker(const StepResponseSettings& settings, std::size_t sample, double seconds,
                         double from, double to, std::optional<double> lastValue)
    : m_settings(settings), m_steady(settings.steadyWindow) {
    m_report.changeSample = sample;
    m_report.changeTime = seconds;
    m_report.setPointFrom = from;
    m_report.setPointTo = to;
    m_direction = to < from ? -1 : 1;
    if (lastValue) Begin(*lastValue);
}

void StepTracker::Begin(double startValue) {
    m_report.startValue = startValue;
    m_start = startValue;
    m_step = m_report.setPointTo - startValue;
    if (m_step != 0) m_direction = m_step < 0 ? -1 : 1;
    const double size = std::abs(m_step);
    m_report.band = std::max(m_settings.bandFraction * size, m_settings.bandMinimum);
    // The response is taken to start at the change from the start value.
    m_prevTime = m_report.changeTime;
    m_prevValue = startValue;
    m_tenPercent.reset();
    m_ninetyPercent.reset();
    if (size > 0) {
        // A level counts as passed once the value is a band's width beyond it (noise stays
        // inside the band), but never further than halfway to the set point.
        const double band = m_report.band / size;
        m_tenPercent.emplace(0.1, std::min(band, 0.45));
        m_ninetyPercent.emplace(0.9, std::min(band, 0.05));
    }
    m_bandEntry.reset();
    if (std::abs(startValue - m_report.setPointTo) <= m_report.band) m_bandEntry = m_prevTime;
    m_report.inBand = m_bandEntry.has_value();
}

void StepTracker::Before(double value) {
    if (m_report.samples == 0) Begin(value);
}

void StepTracker::Add(double seconds, double value) {
    if (!m_report.startValue) Begin(value);
    seconds = std::max(seconds, m_prevTime);
    TrackRise(seconds, value);
    TrackPeak(seconds, value);
    TrackSettling(seconds, value);
    m_steady.Add(seconds, m_report.setPointTo - value);
    m_report.steadyState = m_steady.Get();
    m_report.elapsed = seconds - m_report.changeTime;
    ++m_report.samples;
    m_prevTime = seconds;
    m_prevValue = value;
}

void StepTracker::TrackRise(double seconds, double value) {
    if (!m_tenPercent) return;
    const double from = Progress(m_prevValue);
    const double to = Progress(value);
    m_tenPercent->Observe(m_prevTime, from, seconds, to);
    m_ninetyPercent->Observe(m_prevTime, from, seconds, to);
    const std::optional<double> ten = m_tenPercent->Time();
    const std::optional<double> ninety = m_ninetyPercent->Time();
    if (ten && ninety) m_report.riseTime = *ninety - *ten;
    m_report.riseGap = std::max(m_tenPercent->Span(), m_ninetyPercent->Span());
}

void StepTracker::TrackPeak(double seconds, double value) {
    const double beyond = m_direction * (value - m_report.setPointTo);
    if (beyond <= m_furthest) return;
    m_furthest = beyond;
    m_report.overshoot = beyond;
    m_report.peakTime = seconds - m_report.changeTime;
    if (m_step != 0) m_report.overshootPercent = 100 * beyond / std::abs(m_step);
}

void StepTracker::TrackSettling(double seconds, double value) {
    const double target = m_report.setPointTo;
    const double band = m_report.band;
    const bool inside = std::abs(value - target) <= band;
    if (!inside) {
        m_bandEntry.reset();
    } else if (!m_bandEntry) {
        // Came in between the previous sample and this one: where the line between them meets
        // the band's edge on the previous sample's side.
        const double edge = m_prevValue > target ? target + band : target - band;
        const double share =
            value == m_prevValue ? 1 : (edge - m_prevValue) / (value - m_prevValue);
        m_bandEntry = m_prevTime + std::clamp(share, 0.0, 1.0) * (seconds - m_prevTime);
    }
    m_report.inBand = inside;
    if (inside && seconds - *m_bandEntry >= m_settings.settleHold) {
        m_report.settlingTime = *m_bandEntry - m_report.changeTime;
    } else {
        m_report.settlingTime.reset();
    }
}

void StepTracker::End(double seconds) {
    m_report.end = StepReport::End::NextChange;
    m_report.elapsed = std::max(seconds, m_report.changeTime) - m_report.changeTime;
}

}  // namespace pidterm
