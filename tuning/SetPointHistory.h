#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "SetPointReference.h"

namespace pidterm {

/// From one sample on, the set point and regulation range the regulator had reported (nothing
/// while its answer was not a plain number), until the next step.
struct SetPointStep {
    std::size_t first = 0;
    std::optional<SetPointReference> reference;

    bool operator==(const SetPointStep&) const = default;
};

/// The set point and regulation range in force for each sample, kept as steps, so that a line and
/// a band drawn from it keep, for old samples, the values they were taken under.
class SetPointHistory {
public:
    /// `reference` is in force from sample `first` on: after a connection, and after each save's
    /// re-read. Steps from `first` on are replaced; the same reference as the one in force adds
    /// no step. O(1) amortised.
    void Set(std::size_t first, const std::optional<SetPointReference>& reference);

    /// Forgets every step (the graphs were cleared; the caller sets the reference in force again
    /// from sample 0).
    void Clear();

    /// The reference in force for `sample`; nothing before the first step. O(log steps).
    std::optional<SetPointReference> At(std::size_t sample) const;

    /// The steps that cover samples [begin, end): the one in force at `begin` (if any) and every
    /// later one that starts before `end`, for drawing the visible range. O(log steps).
    std::span<const SetPointStep> StepsOver(std::size_t begin, std::size_t end) const;

    const std::vector<SetPointStep>& Steps() const { return m_steps; }

private:
    std::vector<SetPointStep> m_steps;
};

}  // namespace pidterm
