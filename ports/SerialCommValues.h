#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "CommPortsList.h"

namespace pidterm {

/// Capacity in bytes of the buffers for a value's name and for its data.
inline constexpr std::uint32_t kSerialCommBufferSize = 100;

/// Reads the value at `index` of the open serial-port key, as RegEnumValueA does: on entry
/// `nameSize` and `dataSize` hold the capacities of `name` and `data`; on success they hold the
/// lengths delivered (the name's without its terminating zero, the data's in bytes). Returns
/// false for any failure, running out of values included.
using SerialCommValueReader = std::function<bool(
    std::uint32_t index, char* name, std::uint32_t& nameSize, char* data, std::uint32_t& dataSize)>;

/// The port name held in a value's data: its text up to the first zero among the `size` bytes
/// delivered, or all of them when none is zero. Never reads past `size` bytes.
std::string PortNameFromValueData(const char* data, std::size_t size);

/// Reads the values at index 0, 1, 2, ... with fresh 100-byte buffer sizes before each call and
/// adds each value's port name to `list`, unsorted. Stops at the first value that cannot be read;
/// the names found before it stay in the list.
void ReadSerialCommValues(CommPortsList& list, const SerialCommValueReader& readValue);

}  // namespace pidterm
