#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "CommPortsList.h"

namespace pidterm {

/// The paths named in a PIDTERM_EXTRA_PORTS value: split at every colon, empty entries left out,
/// each entry kept exactly as written (no trimming, no check that it exists), in their order.
std::vector<std::string> SplitExtraPorts(std::string_view extraPorts);

/// Adds every path of SplitExtraPorts(extraPorts) to `list`, unsorted.
void AddExtraPorts(CommPortsList& list, std::string_view extraPorts);

}  // namespace pidterm
