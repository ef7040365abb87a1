#pragma once

#include <filesystem>
#include <string>

#include "CommPortsList.h"

namespace pidterm {

/// Where the port list comes from. Tests point the roots at a fake tree.
struct PortDiscoveryOptions {
    std::filesystem::path sysRoot = "/sys";  ///< Linux: the kernel's serial devices under class/tty
    std::filesystem::path devRoot = "/dev";  ///< device nodes (Linux ttyUSB0..., macOS cu.*)
    std::string extraPorts;  ///< PIDTERM_EXTRA_PORTS: colon-separated paths offered as well

    /// The defaults, with extraPorts taken from the environment.
    static PortDiscoveryOptions FromEnvironment();
};

/// What port discovery needs when it cannot go on (Windows: the registry key cannot be opened).
class PortDiscoveryFailure {
public:
    virtual ~PortDiscoveryFailure() = default;
    /// Shows a modal message with one OK button and no icon; returns once it is acknowledged.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    /// Ends the process at once with `code`. Never returns.
    [[noreturn]] virtual void Exit(int code) = 0;
};

/// Appends the machine's serial ports to `list` and sorts it. Called once at start-up; when the
/// system's list cannot be read (Windows: the registry key), tells `failure` and ends there.
void FillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options,
                       PortDiscoveryFailure& failure);

/// The same for reading the list again while the program runs: when the system's list cannot be
/// read, returns false, leaves `list` as it was and tells no one.
bool TryFillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options);

}  // namespace pidterm
