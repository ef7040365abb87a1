#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "EventLog.h"
#include "SerialChannel.h"

namespace pidterm::test {

/// An in-memory serial channel that plays the regulator. Bytes fed in are what the port has
/// received; a gap makes one read deliver nothing, as a read that times out. Every operation is
/// recorded in the shared log: "open:NAME", "write:BYTES" (control bytes made printable),
/// "read:DELIVERED/REQUESTED", "purge-rx", "close".
class FakeSerialChannel final : public SerialChannel {
public:
    explicit FakeSerialChannel(EventLog& log) : m_log(log) {}

    /// Answers a written command by feeding bytes; the fake regulator. May be empty.
    std::function<void(const std::string& written, FakeSerialChannel& self)> onWrite;

    /// What Open reports.
    OpenResult openResult = OpenResult::Opened;

    /// Makes `bytes` arrive at the port.
    void Feed(std::string_view bytes) {
        for (unsigned char c : bytes)
            m_rx.push_back(c);
    }

    /// Makes the next read that reaches this point deliver nothing.
    void FeedGap(int count = 1) {
        for (int i = 0; i < count; ++i)
            m_rx.push_back(kGap);
    }

    /// Bytes received and not yet read.
    std::size_t Pending() const { return m_rx.size() - m_head; }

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
        while (delivered < count && m_head < m_rx.size() && m_rx[m_head] != kGap) {
            buffer[delivered++] = static_cast<std::uint8_t>(m_rx[m_head++]);
        }
        if (delivered == 0 && m_head < m_rx.size()) ++m_head;  // the gap: this read timed out
        if (m_log.recording) {
            m_log.Add("read:" + std::to_string(delivered) + "/" + std::to_string(count));
        }
        return delivered;
    }

    void PurgeReceive() override {
        m_log.Add("purge-rx");
        Drop();
    }

    void Close() override {
        m_log.Add("close");
        isOpen = false;
    }

private:
    static constexpr int kGap = -1;

    void Drop() {
        m_rx.clear();  // keeps the capacity, so a long run of exchanges allocates once
        m_head = 0;
    }

    EventLog& m_log;
    std::vector<int> m_rx;  // received bytes 0..255 and gaps, read from m_head on
    std::size_t m_head = 0;
};

}  // namespace pidterm::test
