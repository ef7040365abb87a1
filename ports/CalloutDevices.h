#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pidterm {

/// The macOS serial ports: every entry of `devRoot` whose name begins with "cu.", named
/// `<devRoot>/<name>`, unsorted. The call-out nodes are the ones to open: the matching tty.*
/// nodes wait for a carrier that the regulator never raises. A missing or unreadable `devRoot`
/// gives no names.
std::vector<std::string> FindCalloutDevices(const std::filesystem::path& devRoot);

}  // namespace pidterm
