#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "OperatorSide.h"
#include "Pause.h"
#include "ProcessEnd.h"
#include "RegulatorProtocol.h"
#include "RunEvent.h"
#include "SerialChannel.h"

namespace pidterm {

/// One reconnect attempt on a channel of its own: open, configure, handshake and
/// GET_ALL_PARAMS, as connecting does, without a box or a field changed; nothing else is sent.
/// Made on the window's thread and run on a worker (or on the window's thread, where a test
/// steps it); both hold it by a shared pointer, so whichever lets go last frees it, and the
/// worker touches nothing else.
class LinkAttempt final : private OperatorSide, private ProcessEnd {
public:
    /// With `pause` null, the protocol's pauses are waited here and Cancel cuts them short; with
    /// one, they are its (it must outlive the attempt, which then runs on the caller's thread).
    LinkAttempt(std::unique_ptr<SerialChannel> channel, std::string port, Pause* pause = nullptr);
    ~LinkAttempt() override;
    LinkAttempt(const LinkAttempt&) = delete;
    LinkAttempt& operator=(const LinkAttempt&) = delete;

    /// Makes the attempt, once; the channel is closed again unless the regulator answered.
    void Run();

    /// From any thread: the reads and pauses still to come return at once, so Run ends within
    /// the read or the open under way (a read ends 100 ms after it began).
    void Cancel();

    /// True once Run has returned; what follows may then be read on any thread.
    bool Finished() const { return m_finished.load(); }
    /// Waits until Run has returned, at most `limit`; true when it has.
    bool WaitFinished(std::chrono::milliseconds limit);

    /// The regulator answered and all ten values were read.
    bool Answered() const { return m_answered; }
    const std::string& Port() const { return m_port; }
    /// The ten values read, T_FracBits last.
    const ParamsRead& Read() const { return m_read; }
    /// The link as the attempt left it: the divisor and the receive buffer.
    const RegulatorProtocol& Protocol() const { return m_protocol; }
    /// The open channel, for the link to go on with; once.
    std::unique_ptr<SerialChannel> TakeChannel() { return std::move(m_channel); }

private:
    // The attempt's channel: nothing passes once cancelled.
    class Cancellable final : public SerialChannel {
    public:
        explicit Cancellable(LinkAttempt& attempt) : m_attempt(attempt) {}
        OpenResult Open(const std::string& portName) override;
        void Write(const std::uint8_t* bytes, std::size_t count) override;
        std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
        void PurgeReceive() override;
        void Close() override;

    private:
        LinkAttempt& m_attempt;
    };
    // The protocol's pauses: the given one, or waited here until cancelled.
    class CutShortPause final : public Pause {
    public:
        explicit CutShortPause(LinkAttempt& attempt) : m_attempt(attempt) {}
        void Wait(std::chrono::milliseconds duration) override;

    private:
        LinkAttempt& m_attempt;
    };
    // Unwinds an attempt whose answer broke off.
    struct Failed {};

    // OperatorSide: what connecting would show or write goes nowhere but into m_read.
    void ShowMessage(const std::string&, const std::string&) override {}
    void StopSampling() override {}
    std::string GetField(ParamField) override { return {}; }
    void SetField(ParamField field, const std::string& text) override;
    void LinkLost() override { throw Failed{}; }
    // ProcessEnd: never reached, LinkLost unwinds first.
    [[noreturn]] void Exit(int) override { throw Failed{}; }

    std::unique_ptr<SerialChannel> m_channel;
    const std::string m_port;
    Pause* const m_givenPause;
    Cancellable m_cancellable{*this};
    CutShortPause m_pause{*this};
    RegulatorProtocol m_protocol;
    ParamsRead m_read;
    bool m_answered = false;

    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;  // cancelled or finished
};

}  // namespace pidterm
