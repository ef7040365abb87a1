#include "StepTracker.h"

#include <algorithm>
#include <cmath>

namespace pidterm {

StepTracker::StepTracker(const StepResponseSettings& settings, std::size_t sample, double seconds,
                         double from, double to, std::optional<double> lastValue)
    : m_settings(settings),
      m_noise(settings.steadyWindow, kUnsampledGap),
      m_short(settings.smoothing),
      m_onSamples(settings.settleHold, kUnsampledGap),
      m_onMean(settings.settleHold, kUnsampledGap),
      m_steady(settings.steadyWindow) {
    m_report.changeSample = sample;
    m_report.changeTime = seconds;
    m_report.setPointFrom = from;
    m_report.setPointTo = to;
    m_report.smoothing = settings.smoothing;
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
    m_onSamples.Start(m_prevTime, startValue, m_report.setPointTo, m_report.band);
    m_onMean.Start(m_prevTime, startValue, m_report.setPointTo, m_report.band);
    m_report.inBand = m_onSamples.Inside();
}

void StepTracker::Before(double value) {
    if (m_report.samples == 0) Begin(value);
}

void StepTracker::Add(double seconds, double value) {
    if (!m_report.startValue) Begin(value);
    seconds = std::max(seconds, m_prevTime);
    if (seconds - m_prevTime > kUnsampledGap) {
        m_unsampled = std::max(m_unsampled, seconds - m_prevTime);
    }
    m_noise.Add(seconds, value);
    TrackRise(seconds, value);
    TrackPeak(seconds, value);
    TrackMean(seconds, value);
    m_onSamples.Add(seconds, value);
    m_steady.Add(seconds, m_report.setPointTo - value);
    m_report.steadyState = m_steady.Get();
    m_report.elapsed = seconds - m_report.changeTime;
    ++m_report.samples;
    m_prevTime = seconds;
    m_prevValue = value;
    Publish();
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

// The furthest sample is followed while the value goes on; once it has come back by more than
// the noise the peak is found, and only a sample further out by more than the noise (a second,
// larger excursion) moves it.
void StepTracker::TrackPeak(double seconds, double value) {
    const double beyond = Beyond(value);
    const double noise = m_noise.HalfWidth();
    if (!m_furthest) {
        if (beyond <= 0) return;
    } else if (m_cameBack ? beyond <= *m_furthest + noise : beyond <= *m_furthest) {
        if (beyond < *m_furthest - noise) m_cameBack = true;
        return;
    }
    m_furthest = beyond;
    m_cameBack = false;
    m_peakTime = seconds - m_report.changeTime;
    m_peakGap = m_unsampled;
}

// The mean over the smoothing window, placed at the middle of the samples it holds; it starts
// afresh after a pause in sampling and counts once it spans most of the window.
void StepTracker::TrackMean(double seconds, double value) {
    if (seconds - m_prevTime > kUnsampledGap) m_short = TimeWindowStats(m_settings.smoothing);
    m_short.Add(seconds, value);
    const TimeWindowStats::Figures mean = m_short.Get();
    if (mean.seconds < 0.9 * m_settings.smoothing) return;
    m_onMean.Add(seconds - mean.seconds / 2, mean.mean);
    const double beyond = Beyond(mean.mean);
    if (!m_meanFurthest || beyond > *m_meanFurthest) {
        m_meanFurthest = beyond;
        m_meanSince = beyond;
    }
    m_meanSince = std::min(m_meanSince, beyond);
}

void StepTracker::Publish() {
    StepReport& r = m_report;
    r.noise = m_noise.HalfWidth();
    const bool overshot = m_furthest && m_meanFurthest && *m_meanFurthest > r.noise &&
                          *m_meanFurthest - m_meanSince > r.noise;
    r.overshoot.reset();
    r.overshootPercent.reset();
    r.peakTime.reset();
    if (overshot) {
        r.overshoot = *m_furthest;
        r.peakTime = m_peakTime;
        r.peakGap = m_peakGap;
        if (m_step != 0) r.overshootPercent = 100 * *m_furthest / std::abs(m_step);
    }
    r.onMean = r.noise > r.band;
    const BandSettling& settling = r.onMean ? m_onMean : m_onSamples;
    r.inBand = settling.Inside();
    r.settlingTime.reset();
    if (const std::optional<double> at = settling.SettledAt()) {
        r.settlingTime = *at - r.changeTime;
        r.settlingGap = settling.Unsampled();
    }
}

void StepTracker::End(double seconds) {
    m_report.end = StepReport::End::NextChange;
    m_report.elapsed = std::max(seconds, m_report.changeTime) - m_report.changeTime;
}

}  // namespace pidterm
