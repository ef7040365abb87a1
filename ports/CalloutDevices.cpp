/*
 * Lists call-out nodes by a name test alone; nothing is opened.
 */
#include "CalloutDevices.h"

#include <system_error>

namespace pidterm {

std::vector<std::string> FindCalloutDevices(const std::filesystem::path& devRoot) {
    std::vector<std::string> names;
    std::error_code error;
    // With an error_code, a failing folder ends the walk instead of throwing, and names already
    // found are kept.
    for (std::filesystem::directory_iterator entry(devRoot, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("cu.")) {
            names.push_back((devRoot / name).string());
        }
    }
    return names;
}

}  // namespace pidterm
