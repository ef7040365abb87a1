/*
 * Cuts a colon-separated text into paths and appends them to a port list, leaving the sorting to
 * the caller.
 */
#include "ExtraPorts.h"

namespace pidterm {

std::vector<std::string> SplitExtraPorts(std::string_view extraPorts) {
    std::vector<std::string> paths;
    while (!extraPorts.empty()) {
        const auto colon = extraPorts.find(':');
        // Without a colon left, substr takes the whole rest: "a::b" yields "a", a skipped empty
        // entry, then "b".
        const auto entry = extraPorts.substr(0, colon);
        if (!entry.empty()) {
            paths.emplace_back(entry);
        }
        if (colon == std::string_view::npos) {
            break;
        }
        extraPorts.remove_prefix(colon + 1);
    }
    return paths;
}

void AddExtraPorts(CommPortsList& list, std::string_view extraPorts) {
    for (auto& path : SplitExtraPorts(extraPorts)) {
        list.Add(std::move(path));
    }
}

}  // namespace pidterm
