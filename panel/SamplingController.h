#pragma once

#include <cstdint>

#include "ControlPanel.h"
#include "ControlPanelView.h"
#include "PlotSeries.h"

namespace pidterm {

/// Sampling and plotting: START, STOP and CLEAR, and each tick of Timer1, which takes one sample
/// from the regulator and adds its four points to the graphs. It drives a ControlPanelView and
/// PlotSeries, never a widget, so tests can run it without windows.
class SamplingController {
public:
    /// The four series a sample feeds; each must outlive the controller.
    struct Series {
        PlotSeries& temperature;
        PlotSeries& proportional;
        PlotSeries& integral;
        PlotSeries& derivative;
    };

    SamplingController(ControlPanel& panel, ControlPanelView& view, const Series& series);

    /// Disables Save_Button and starts Timer1; a running timer keeps its period. Neither the
    /// counter nor the graphs are reset. START is reported when sampling was stopped.
    void Start();

    /// Stops Timer1 and enables Save_Button. STOP is reported when sampling ran.
    void Stop();

    /// After a kept lost link cut off a save made between STOP and START: sampling goes on
    /// when the link is back (the panel reports START then), and nothing is started or reported
    /// while it is lost. Nothing while the link is not lost.
    void StartWhenLinkBack();

    /// Empties the four series and restarts the counter at 0; sampling goes on if it runs.
    void Clear();

    /// One sample: X = PointCounter on each series, the temperature T_Int + T_Frac / T_Divisor,
    /// then PointCounter + 1. A sample whose answer cannot be read ends the process before any
    /// of its points is added.
    void Tick();

    /// The X of the next point.
    std::int32_t PointCounter() const { return m_pointCounter; }
    /// Whether sampling runs: START was the last of START and STOP.
    bool Sampling() const { return m_sampling; }

private:
    ControlPanel& m_panel;
    ControlPanelView& m_view;
    Series m_series;
    std::int32_t m_pointCounter = 0;
    // Whether START was the last of START and STOP: a second START or STOP changes nothing in
    // the run, and the timeline and recording show none.
    bool m_sampling = false;
};

}  // namespace pidterm
