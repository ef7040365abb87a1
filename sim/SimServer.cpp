#include "SimServer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iostream>

namespace pidterm {

namespace {

using std::chrono::milliseconds;

// The loop wakes at least this often, so the device's clock never lags far behind.
constexpr milliseconds kMaxSleep{100};
// How long the master is left out of poll after it reported a hang-up of the slave side.
constexpr milliseconds kHangupBackoff{50};
// Answers nobody reads are dropped beyond this, so a stuck line cannot grow memory without end.
constexpr std::size_t kMaxUnsent = 64 * 1024;

}  // namespace

SimServer::SimServer(PseudoTerminal& pty, RegulatorDevice& device, const SignalPipe& signals,
                     milliseconds latency, double speed)
    : m_pty(pty),
      m_device(device),
      m_signals(signals),
      m_queue(latency),
      m_speed(speed),
      m_start(Clock::now()) {}

SimTime SimServer::SimNow(Clock::time_point now) const {
    return std::chrono::duration_cast<SimTime>(
        std::chrono::duration<double, std::nano>(now - m_start) * m_speed);
}

int SimServer::PollTimeoutMs(Clock::time_point now) const {
    auto wake = now + kMaxSleep;
    if (const auto due = m_queue.NextDue()) {
        wake = std::min(wake, *due);
    }
    if (m_masterQuietUntil > now) {
        wake = std::min(wake, m_masterQuietUntil);
    }
    // Rounded up, so that the loop never wakes just before the moment and polls again at once.
    const auto wait = std::chrono::ceil<milliseconds>(wake - now);
    return static_cast<int>(std::max<milliseconds::rep>(0, wait.count()));
}

SimServer::End SimServer::Run() {
    for (;;) {
        const auto now = Clock::now();
        m_device.AdvanceTo(SimNow(now));
        bool hangUp = false;
        m_unsent += m_queue.TakeDue(now, hangUp);
        Flush();
        if (hangUp) {
            m_pty.HangUp();
            return End::HungUp;
        }
        const bool watchMaster = m_masterQuietUntil <= now;
        const short masterEvents = static_cast<short>(POLLIN | (m_unsent.empty() ? 0 : POLLOUT));
        std::array<pollfd, 2> fds{{{m_signals.ReadFd(), POLLIN, 0},
                                   {watchMaster ? m_pty.MasterFd() : -1, masterEvents, 0}}};
        if (::poll(fds.data(), fds.size(), PollTimeoutMs(now)) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return End::Failed;
        }
        if (fds[0].revents != 0) {
            return End::Stopped;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            ReadMaster(Clock::now());
        } else if ((fds[1].revents & (POLLHUP | POLLERR)) != 0) {
            // No slave side open: nothing can arrive, so look again a little later.
            m_masterQuietUntil = Clock::now() + kHangupBackoff;
        }
    }
}

void SimServer::ReadMaster(Clock::time_point now) {
    std::array<char, 512> buffer{};
    const ssize_t n = ::read(m_pty.MasterFd(), buffer.data(), buffer.size());
    if (n > 0) {
        const auto out = m_device.Receive(
            SimNow(now), std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        m_queue.Push(now, out.answer, out.hangUp);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        m_masterQuietUntil = now + kHangupBackoff;
    }
}

void SimServer::Flush() {
    if (m_unsent.size() > kMaxUnsent) {
        std::cerr << "regulator-sim: nobody reads the line; " << m_unsent.size()
                  << " bytes of answers dropped\n";
        m_unsent.clear();
    }
    while (!m_unsent.empty()) {
        const ssize_t n = ::write(m_pty.MasterFd(), m_unsent.data(), m_unsent.size());
        if (n > 0) {
            m_unsent.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // full for now (EAGAIN): POLLOUT tells when it drains
        }
    }
}

}  // namespace pidterm
