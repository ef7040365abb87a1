#include "SeriesSnapshot.h"

#include <algorithm>

namespace pidterm {

double SeriesSnapshot::XAt(std::size_t index) const {
    const auto after = std::upper_bound(
        m_runs.begin(), m_runs.end(), index,
        [](std::size_t i, const series_layout::Run& run) { return i < run.begin; });
    const series_layout::Run& run = *(after - 1);
    return run.x0 + static_cast<double>(index - run.begin);
}

SeriesSnapshot::Cursor::Cursor(const SeriesSnapshot& points) : m_points(&points) {
    Settle();
}

void SeriesSnapshot::Cursor::Next() {
    ++m_index;
    Settle();
}

// Moves to the run holding the current index (runs may be entered only forward) and takes its X
// as the store does, from the run's start, so that it is the very same double.
void SeriesSnapshot::Cursor::Settle() {
    if (AtEnd()) return;
    const std::vector<series_layout::Run>& runs = m_points->m_runs;
    while (m_run + 1 < runs.size() && runs[m_run + 1].begin <= m_index)
        ++m_run;
    m_x = runs[m_run].x0 + static_cast<double>(m_index - runs[m_run].begin);
}

}  // namespace pidterm
