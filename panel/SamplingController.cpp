/*
 * Turns start, stop and clear into view calls and run events, and each timer tick into one point
 * on each of four series plus one recorded row. The flag m_sampling filters repeats: a second
 * start or stop still sets the button and timer but reports nothing. The counter ties a row to its
 * points.
 */
#include "SamplingController.h"

namespace pidterm {

SamplingController::SamplingController(ControlPanel& panel, ControlPanelView& view,
                                       const Series& series)
    : m_panel(panel), m_view(view), m_series(series) {}

void SamplingController::Start() {
    m_view.SetGroupEnabled(ControlGroup::Save, false);
    m_view.StartSamplingTimer();
    if (m_sampling) return;
    m_sampling = true;
    m_panel.Report(RunEvent::Plain(RunEventKind::Start));
}

void SamplingController::Stop() {
    m_view.StopSamplingTimer();
    m_view.SetGroupEnabled(ControlGroup::Save, true);
    if (!m_sampling) return;
    m_sampling = false;
    m_panel.Report(RunEvent::Plain(RunEventKind::Stop));
}

void SamplingController::StartWhenLinkBack() {
    if (!m_panel.Keeper().IsLost()) return;
    // Set with no START reported here, so a Start call before the link returns reports none
    // either.
    m_sampling = true;
    m_panel.SampleWhenLinkBack();
}

void SamplingController::Clear() {
    m_series.temperature.Clear();
    m_series.proportional.Clear();
    m_series.integral.Clear();
    m_series.derivative.Clear();
    m_pointCounter = 0;
    m_panel.Report(RunEvent::Plain(RunEventKind::Clear));
}

void SamplingController::Tick() {
    const std::optional<ControlPanel::Reading> sample = m_panel.TakeSample();
    // Without a reading the counter stays put, so after X = 41 the next good sample still gets 42.
    if (!sample) return;
    const double x = m_pointCounter;
    m_series.temperature.AddPoint(x, sample->temperature);
    m_series.proportional.AddPoint(x, sample->P_Part);
    m_series.integral.AddPoint(x, sample->I_Part);
    m_series.derivative.AddPoint(x, sample->D_Part);
    // Must precede the increment, so that the row carries the X just plotted.
    m_panel.Record({m_pointCounter, sample->temperature, static_cast<double>(sample->P_Part),
                    static_cast<double>(sample->I_Part), static_cast<double>(sample->D_Part)});
    // Wraps as the counter's 32 bits do, rather than overflowing, after 13 years of samples.
    m_pointCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_pointCounter) + 1u);
}

}  // namespace pidterm
