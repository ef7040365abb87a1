#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RecordingReader.h"
#include "RecordingReplay.h"

namespace pidterm {

/// Where the read of a recording still being written may be taken up once the file has grown:
/// the start of the last step whose answer begins a stretch of samples of its own (its times owe
/// nothing to the samples before), with what the read and the replay had by then. The rows before
/// that step are final; that step and those after it are read again from here.
struct ReadOnPoint {
    /// The first event line of the step's change, where the reader starts again.
    RecordingRestart restart;
    /// The table rows before it, which a longer file leaves as they are.
    std::size_t stepsKept = 0;
    /// The run's clock, the values in force and the last temperature before it.
    RecordingReplay::Resume resume;
    /// The port connected on before it; empty when none was.
    std::string port;
    /// PrefixHash of the file's bytes before `restart.offset`: a file that does not begin with
    /// them was replaced, not grown, and is read whole.
    std::uint64_t prefixHash = 0;

    bool operator==(const ReadOnPoint& other) const {
        return restart == other.restart && stepsKept == other.stepsKept &&
               resume.clock == other.resume.clock && resume.inForce == other.resume.inForce &&
               resume.lastValue == other.resume.lastValue && port == other.port &&
               prefixHash == other.prefixHash;
    }
};

}  // namespace pidterm
