/*
 * Makes one suggestion at a time: a position asked for meanwhile waits in `m_wanted`, a newer one
 * replacing it, until the `Take` that collects the finished session starts it.
 */
#include "SimcResuggestion.h"

#include <utility>

namespace pidterm {

void SimcResuggestion::Request(const TuningSession& shown, int position) {
    if (m_task.Busy()) {
        m_wanted = position;
        return;
    }
    Start(shown, position);
}

void SimcResuggestion::Drop() {
    m_task.Drop();
    m_wanted.reset();
}

std::optional<TuningSession> SimcResuggestion::Take(const TuningSession& shown,
                                                    std::chrono::milliseconds limit) {
    std::optional<TuningSession> made = m_task.Take(limit);
    if (!made) return made;
    // The row chosen in the session shown, by its rule: the rows keep their rules.
    const std::optional<std::size_t> chosen = shown.ChosenRow();
    // Stays one past the last row (3 of 3 suggestions) when nothing was chosen or no rule matches.
    std::size_t row = made->SuggestionCount();
    for (std::size_t i = 0; chosen && i < made->SuggestionCount(); ++i)
        if (made->Analysis().suggestions[i].rule == shown.Analysis().suggestions[*chosen].rule)
            row = i;
    made->ChooseRow(row);
    if (m_wanted) {
        // Must follow `ChooseRow`, so that the next session is copied with the kept row.
        Start(*made, *m_wanted);
        m_wanted.reset();
    }
    return made;
}

void SimcResuggestion::Start(const TuningSession& from, int position) {
    // The task changes its own copy, leaving `from` untouched.
    m_task.Start([session = from, position]() mutable {
        session.SetSliderPosition(position);
        return session;
    });
}

}  // namespace pidterm
