#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "EventLog.h"
#include "SerialChannel.h"

namespace pidterm::test {

/// An in-memory serial channel that plays the regulator. Bytes fed in are what the port has
/// received; a gap makes one read deliver nothing, as a read that times out. Every operation is
/// recorded in the shared log: "open:NAME", "write:BYTES" (control bytes made printable),
/// "read:DELIVERED/REQUESTED", "purge-rx", "purge-all", "close".
class FakeSerialChannel final : public SerialChannel {
public:
    explicit FakeSerialChannel(EventLog& log) : m_log(log) {}

    /// Answers a written command by feeding bytes; the fake regulator. May be empty.
    std::function<void(const std::string& written, FakeSerialChannel& self)> onWrite;

    /// What Open reports.
    OpenResult openResult = OpenResult::Opened;

    /// Makes `bytes` arrive at the port.
    void Feed(const std::string& bytes) {
        for (unsigned char c : bytes)
            m_rx.push_back(c);
    }

    /// Makes the next read that reaches this point deliver nothing.
    void FeedGap(int count = 1) {
        for (int i = 0; i < count; ++i)
            m_rx.push_back(std::nullopt);
    }

    /// Bytes received and not yet read.
    std::size_t Pending() const { return m_rx.size(); }

    int readCalls = 0;
    bool isOpen = false;

    OpenResult Open(const std::string& portName) override {
        if (m_log.recording) m_log.Add("open:" + portName);
        isOpen = openResult != OpenResult::Busy;
        return openResult;
    }

    void Write(const std::uint8_t* bytes, std::size_t count) override {
        std::string written(reinterpret_cast<const char*>(bytes), count);
        if (m_log.recording) m_log.Add("write:" + Printable(written));
        if (onWrite) onWrite(written, *this);
    }

    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        ++readCalls;
        std::size_t delivered = 0;
        while (delivered < count && !m_rx.empty() && m_rx.front().has_value()) {
            buffer[delivered++] = *m_rx.front();
            m_rx.pop_front();
        }
        if (delivered == 0 && !m_rx.empty()) m_rx.pop_front();  // the gap: this read timed out
        if (m_log.recording) {
            m_log.Add("read:" + std::to_string(delivered) + "/" + std::to_string(count));
        }
        return delivered;
    }

    void PurgeReceive() override {
        m_log.Add("purge-rx");
        m_rx.clear();
    }

    void PurgeAll() override {
        m_log.Add("purge-all");
        m_rx.clear();
    }

    void Close() override {
        m_log.Add("close");
        isOpen = false;
    }

private:
    EventLog& m_log;
    std::deque<std::optional<std::uint8_t>> m_rx;
};

}  // namespace pidterm::test
