/*
 * Walks values by index through the caller's reader and lists the name cut from each one's data;
 * the value names are read but not used.
 */
#include "SerialCommValues.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pidterm {

std::string PortNameFromValueData(const char* data, std::size_t size) {
    const auto* zero = static_cast<const char*>(std::memchr(data, '\0', size));
    // Data of C, O, M, 3, zero gives zero - data = 4, hence "COM3".
    return std::string(data, zero != nullptr ? static_cast<std::size_t>(zero - data) : size);
}

void ReadSerialCommValues(CommPortsList& list, const SerialCommValueReader& readValue) {
    std::array<char, kSerialCommBufferSize> name{};
    std::array<char, kSerialCommBufferSize> data{};
    for (std::uint32_t index = 0;; ++index) {
        // Set anew each time, since the reader overwrites both with delivered lengths, which would
        // shrink the next call's capacity.
        std::uint32_t nameSize = kSerialCommBufferSize;
        std::uint32_t dataSize = kSerialCommBufferSize;
        if (!readValue(index, name.data(), nameSize, data.data(), dataSize)) {
            return;
        }
        // A reader that reports more than the buffer holds must not make us read past it.
        const std::size_t delivered = std::min(dataSize, kSerialCommBufferSize);
        list.Add(PortNameFromValueData(data.data(), delivered));
    }
}

}  // namespace pidterm
