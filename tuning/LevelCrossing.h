#pragma once

#include <optional>

namespace pidterm {

/// When a rising signal passed a level, read through noise.
///
/// Noise makes a signal near a level cross it up and down a few times; the first crossing comes
/// early and the last one late by about the noise over the slope. The crossing time given is the
/// middle of the first and the last upward crossing (each interpolated between the two samples
/// around it) made before the signal first got `margin` above the level. After that the signal
/// has clearly passed, and a later dip (an oscillation after an overshoot) changes nothing.
/// Without noise the first and the last crossing are the same. O(1) per sample.
class LevelCrossing {
public:
    LevelCrossing(double level, double margin) : m_level(level), m_margin(margin) {}

    /// The signal went from `fromValue` at `fromTime` to `value` at `time` (fromTime <= time).
    void Observe(double fromTime, double fromValue, double time, double value);

    /// The crossing time; nothing before the level was reached.
    std::optional<double> Time() const;

    /// The longest time between the two samples that a crossing counted was interpolated
    /// between: a long one means the level was passed while no samples were taken.
    double Span() const { return m_span; }

private:
    double m_level;
    double m_margin;
    std::optional<double> m_first;
    double m_last = 0;
    double m_span = 0;
    bool m_passed = false;
};

}  // namespace pidterm
