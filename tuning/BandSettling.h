#pragma once

#include <optional>

namespace pidterm {

/// When a signal came into a band around a target for good: once it has stayed inside for a
/// hold of sampled time. Two samples further apart than `gap` have a pause in sampling between
/// them; a pause never counts as time in the band, whatever the samples either side say, but it
/// does not end a stay that the samples after it continue. O(1) per sample.
class BandSettling {
public:
    BandSettling(double hold, double gap) : m_hold(hold), m_gap(gap) {}

    /// Starts over at `time` with the signal at `value`, for the band `target` +/- `band`.
    void Start(double time, double value, double target, double band);

    /// The next sample, at `time` (not before the previous one's).
    void Add(double time, double value);

    /// When the signal last came into the band (interpolated between the samples around it), once
    /// it has held there; nothing while it has not.
    std::optional<double> SettledAt() const { return m_settled ? m_entry : std::nullopt; }
    /// The longest pause from the start until the signal settled (or until now while it has
    /// not): what the settling time was read across.
    double Unsampled() const { return m_unsampled; }
    bool Inside() const { return m_inside; }

private:
    double m_hold;
    double m_gap;
    double m_target = 0;
    double m_band = 0;
    double m_prevTime = 0;
    double m_prevValue = 0;
    bool m_inside = false;
    bool m_settled = false;
    std::optional<double> m_entry;
    double m_held = 0;       // sampled seconds inside since the entry
    double m_unsampled = 0;  // frozen once settled
};

}  // namespace pidterm
