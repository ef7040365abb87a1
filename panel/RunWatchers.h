#pragma once

#include <algorithm>
#include <vector>

#include "RunWatcher.h"

namespace pidterm {

/// Several watchers in the panel's one place for them (the alarms, the tuning session), each
/// told in the order added. Each must outlive the list or be removed first, never from inside a
/// call.
class RunWatchers final : public RunWatcher {
public:
    void Add(RunWatcher& watcher) { m_watchers.push_back(&watcher); }
    void Remove(RunWatcher& watcher) { std::erase(m_watchers, &watcher); }

    void SampleRecorded(const RecordedSample& sample) override {
        for (RunWatcher* watcher : m_watchers)
            watcher->SampleRecorded(sample);
    }
    void EventReported(const RunEvent& event) override {
        for (RunWatcher* watcher : m_watchers)
            watcher->EventReported(event);
    }

private:
    std::vector<RunWatcher*> m_watchers;
};

}  // namespace pidterm
