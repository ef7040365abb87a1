/*
 * Holds the steps sorted by first sample, with no two starting at the same one; Set keeps that
 * order, and the binary searches in At and StepsOver rely on it.
 */
#include "SetPointHistory.h"

#include <algorithm>

namespace pidterm {

namespace {

bool StartsAfter(std::size_t sample, const SetPointStep& step) {
    return sample < step.first;
}

}  // namespace

void SetPointHistory::Set(std::size_t first, const std::optional<SetPointReference>& reference) {
    // With steps at 0, 100 and 200, setting 100 drops the last two, then compares with the one at
    // 0.
    while (!m_steps.empty() && m_steps.back().first >= first)
        m_steps.pop_back();
    if (!m_steps.empty() && m_steps.back().reference == reference) return;
    m_steps.push_back({first, reference});
}

void SetPointHistory::Clear() {
    m_steps.clear();
    m_steps.shrink_to_fit();
}

std::optional<SetPointReference> SetPointHistory::At(std::size_t sample) const {
    // Finds the first step that starts after the sample; the one before it is in force.
    const auto after = std::upper_bound(m_steps.begin(), m_steps.end(), sample, StartsAfter);
    if (after == m_steps.begin()) return std::nullopt;
    return std::prev(after)->reference;
}

std::span<const SetPointStep> SetPointHistory::StepsOver(std::size_t begin, std::size_t end) const {
    if (begin >= end) return {};
    auto from = std::upper_bound(m_steps.begin(), m_steps.end(), begin, StartsAfter);
    // Steps back to the step already in force at `begin`, which may start before it.
    if (from != m_steps.begin()) --from;
    const auto to = std::lower_bound(
        from, m_steps.end(), end,
        [](const SetPointStep& step, std::size_t sample) { return step.first < sample; });
    return {from, to};
}

}  // namespace pidterm
