#pragma once

#include <string>

namespace pidterm {

/// Where Linux keeps a stable name for each USB serial adapter (by maker, model and serial
/// number), which stays the same when the adapter comes back as another ttyUSB.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

/// kSerialByIdFolder on Linux; empty elsewhere, where ports have no such links.
std::string DefaultStableLinkFolder();

/// The link in `folder` that leads to the same device as `port`; empty when none does, when the
/// folder is empty or missing, or when `port` is itself one of its links.
std::string FindStableLink(const std::string& folder, const std::string& port);

/// Where a reconnect may look for the device that `link` led to at connecting, when `port` was
/// its name then. With a link, only a name that leads to the same device as the link does now
/// is ever tried: the port's old name while it still leads there, else the link itself; nothing
/// while the link leads nowhere. Without a link (Windows), the old name.
struct ReconnectPort {
    std::string name;            ///< the name to try; empty for none this time
    bool anotherDevice = false;  ///< `port` leads to a device that is not the link's
};
ReconnectPort ChooseReconnectPort(const std::string& link, const std::string& port);

/// True when `link` and `port` lead to the same device now.
bool SameDevice(const std::string& link, const std::string& port);

}  // namespace pidterm
