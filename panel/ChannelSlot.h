#pragma once

#include <memory>

#include "SerialChannel.h"

namespace pidterm {

/// A serial channel that passes every call on to another: first one it borrows, later one it
/// is handed and owns. The control panel's link talks through it, so that a reconnect attempt
/// made on a channel of its own hands that channel over once the regulator answered.
class ChannelSlot final : public SerialChannel {
public:
    /// Borrows `channel`, which must outlive the slot or the next Adopt.
    explicit ChannelSlot(SerialChannel& channel) : m_current(&channel) {}

    /// From now on every call goes to `channel`, which the slot owns; the one before is left as
    /// it is (a borrowed one stays with its owner).
    void Adopt(std::unique_ptr<SerialChannel> channel) {
        m_owned = std::move(channel);
        m_current = m_owned.get();
    }

    OpenResult Open(const std::string& portName) override { return m_current->Open(portName); }
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        m_current->Write(bytes, count);
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        return m_current->Read(buffer, count);
    }
    void PurgeReceive() override { m_current->PurgeReceive(); }
    void Close() override { m_current->Close(); }

private:
    SerialChannel* m_current;
    std::unique_ptr<SerialChannel> m_owned;
};

}  // namespace pidterm
