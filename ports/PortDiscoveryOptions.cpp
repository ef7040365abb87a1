/*
 * Builds the default options; extraPorts stays empty when PIDTERM_EXTRA_PORTS is not set.
 */
#include <cstdlib>

#include "PortDiscovery.h"

namespace pidterm {

PortDiscoveryOptions PortDiscoveryOptions::FromEnvironment() {
    PortDiscoveryOptions options;
    if (const char* extra = std::getenv("PIDTERM_EXTRA_PORTS")) {
        options.extraPorts = extra;
    }
    return options;
}

}  // namespace pidterm
