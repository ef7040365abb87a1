// PortDiscovery.h on Linux: the kernel lists every tty under /sys/class/tty; the ones backed by
// hardware have a `device` link to their bus device.

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "ExtraPorts.h"
#include "PortDiscovery.h"

namespace pidterm {

namespace {

namespace fs = std::filesystem;

std::string_view TrimWhitespace(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kWhitespace);
    return text.substr(first, last - first + 1);
}

// Every PC kernel lists ttyS0..ttyS31 for the legacy 8250/16550 ports whether or not a UART sits
// behind them, each with a `device` link (to serial8250, or to serial-base on 6.x kernels). Their
// `type` attribute reads 0 (no UART) when nothing answered the probe. A `type` that cannot be read
// or parsed keeps the port: offering one port too many costs an open error, hiding a real one
// costs the connection.
bool IsUartPlaceholder(const fs::path& ttyFolder) {
    std::ifstream file(ttyFolder / "type");
    if (!file) {
        return false;
    }
    const std::string content{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
    const std::string_view type = TrimWhitespace(content);
    int value = -1;
    const auto [end, error] = std::from_chars(type.data(), type.data() + type.size(), value);
    return error == std::errc{} && end == type.data() + type.size() && value == 0;
}

// Pseudo-terminals, virtual consoles and /dev/tty itself have no `device` link.
bool IsSerialDevice(const fs::path& ttyFolder) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(ttyFolder / "device", error))) {
        return false;
    }
    return !(ttyFolder.filename().string().starts_with("ttyS") && IsUartPlaceholder(ttyFolder));
}

void AddSysfsSerialPorts(CommPortsList& list, const PortDiscoveryOptions& options) {
    std::error_code error;
    for (fs::directory_iterator entry(options.sysRoot / "class" / "tty", error), end;
         !error && entry != end; entry.increment(error)) {
        if (IsSerialDevice(entry->path())) {
            list.Add((options.devRoot / entry->path().filename()).string());
        }
    }
}

}  // namespace

void FillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options,
                       PortDiscoveryFailure& /*failure: nothing here can fail*/) {
    TryFillCommPortsList(list, options);
}

// A folder that cannot be read gives no ports, so the walk itself never fails.
bool TryFillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options) {
    AddSysfsSerialPorts(list, options);
    AddExtraPorts(list, options.extraPorts);
    list.Sort();
    return true;
}

}  // namespace pidterm
