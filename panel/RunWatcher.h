#pragma once

#include "RunEvent.h"
#include "RunRecorder.h"

namespace pidterm {

/// One more consumer of a run's samples and events, told after the timeline and the recorder
/// have them (so it may read the timeline for the sample). It may report events of its own
/// through the panel meanwhile; it never talks to the regulator from here.
class RunWatcher {
public:
    virtual ~RunWatcher() = default;

    virtual void SampleRecorded(const RecordedSample& sample) = 0;
    virtual void EventReported(const RunEvent& event) = 0;
};

}  // namespace pidterm
