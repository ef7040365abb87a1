#include "StableLink.h"

#include <filesystem>
#include <system_error>

namespace pidterm {

namespace fs = std::filesystem;

namespace {

// The device a path leads to; empty when it leads nowhere now.
fs::path Target(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    return error ? fs::path() : target;
}

}  // namespace

std::string DefaultStableLinkFolder() {
#ifdef __linux__
    return kSerialByIdFolder;
#else
    return {};
#endif
}

std::string FindStableLink(const std::string& folder, const std::string& port) {
    if (folder.empty()) return {};
    const fs::path device = Target(port);
    if (device.empty()) return {};
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& link = it->path();
        if (link == fs::path(port)) return {};
        if (Target(link) == device) return link.string();
    }
    return {};
}

ReconnectPort ChooseReconnectPort(const std::string& link, const std::string& port) {
    if (link.empty()) return {port, false};
    const fs::path device = Target(link);
    const fs::path onPort = Target(port);
    if (!device.empty() && onPort == device) return {port, false};
    // The old name may have gone to another adapter plugged in meanwhile: answering the
    // handshake proves nothing, the run would go on with another oven's samples.
    return {device.empty() ? std::string() : link, !onPort.empty()};
}

bool SameDevice(const std::string& link, const std::string& port) {
    const fs::path device = Target(link);
    return !device.empty() && device == Target(port);
}

}  // namespace pidterm
