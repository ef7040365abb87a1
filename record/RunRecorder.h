#pragma once

#include <cstdint>
#include <string>

#include "RunEvent.h"

namespace pidterm {

/// One sample as the graphs plot it.
struct RecordedSample {
    std::int64_t sample = 0;  ///< the graphs' X (PointCounter)
    double temperature = 0;
    double proportional = 0;
    double integral = 0;
    double differential = 0;
};

/// Where the samples and events of a run go besides the graphs: one more consumer of each
/// sample. Called on the sampling thread in the order things happen. A recorder never throws and
/// never holds sampling up: when it cannot record it stops recording by itself and says why.
class RunRecorder {
public:
    virtual ~RunRecorder() = default;

    /// A sample, reported as soon as its answer was complete, before or after the series take it.
    virtual void AddSample(const RecordedSample& sample) = 0;

    /// Something that happened, reported when it did: Connected once the parameters are read,
    /// Save after its re-read, Refused and then LinkLost before the lost-link message is shown,
    /// End as the program ends in order.
    virtual void AddEvent(const RunEvent& event) = 0;

    /// "Recording stopped: <reason>" once recording has failed, until a new recording starts;
    /// empty otherwise.
    virtual std::string Notice() const = 0;
};

}  // namespace pidterm
