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

/// True when `link` leads to a device now, and not to the one `port` names (which may be gone):
/// the adapter came back under another name.
bool LeadsElsewhere(const std::string& link, const std::string& port);

}  // namespace pidterm
