#pragma once

#include <memory>

#include "SerialChannel.h"

namespace pidterm {

/// The serial channel of the platform the program runs on.
std::unique_ptr<SerialChannel> MakeSystemSerialChannel();

}  // namespace pidterm
