#pragma once

#include "FakeOperator.h"
#include "FakeSerialChannel.h"
#include "RegulatorProtocol.h"

namespace pidterm::test {

/// The link wired to the fakes: nothing sleeps, a lost link throws ProcessExited, and the channel,
/// pauses and operator all record into `log` (unless `log.recording` is turned off).
struct FakeLink {
    EventLog log;
    FakeSerialChannel channel{log};
    RecordingPause pause{log};
    FakeOperator op{log};
    ThrowingProcessEnd end;
    RegulatorProtocol protocol{channel, pause, op, end};
};

}  // namespace pidterm::test
