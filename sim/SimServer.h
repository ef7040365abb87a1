#pragma once

#include <chrono>
#include <string>

#include "AnswerQueue.h"
#include "PseudoTerminal.h"
#include "RegulatorDevice.h"
#include "SignalPipe.h"

namespace pidterm {

/// The event loop of regulator-sim: carries bytes between the pseudo-terminal and the simulated
/// device, keeps the device's clock running, and ends on a stop signal or a hang-up.
class SimServer {
public:
    enum class End {
        Stopped,  ///< SIGINT or SIGTERM arrived
        HungUp,   ///< the device hung the line up
        Failed,   ///< the event loop itself failed
    };

    /// Simulated time runs `speed` times as fast as the steady clock; every answer leaves
    /// `latency` after its command arrived.
    SimServer(PseudoTerminal& pty, RegulatorDevice& device, const SignalPipe& signals,
              std::chrono::milliseconds latency, double speed);

    /// Serves until the end; never spins: it sleeps in poll between events and control steps.
    End Run();

private:
    using Clock = AnswerQueue::Clock;

    SimTime SimNow(Clock::time_point now) const;
    int PollTimeoutMs(Clock::time_point now) const;
    void ReadMaster(Clock::time_point now);
    void Flush();

    PseudoTerminal& m_pty;
    RegulatorDevice& m_device;
    const SignalPipe& m_signals;
    AnswerQueue m_queue;
    double m_speed;
    Clock::time_point m_start;
    Clock::time_point m_masterQuietUntil;
    std::string m_unsent;
};

}  // namespace pidterm
