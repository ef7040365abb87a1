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

bool LeadsElsewhere(const std::string& link, const std::string& port) {
    const fs::path target = Target(link);
    return !target.empty() && target != Target(port);
}

}  // namespace pidterm
