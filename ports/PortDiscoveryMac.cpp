// PortDiscovery.h on macOS: each serial device has a call-in node /dev/tty.* and a call-out node
// /dev/cu.*; the call-out one opens without waiting for a carrier, so only those are offered.

#include <utility>

#include "CalloutDevices.h"
#include "ExtraPorts.h"
#include "PortDiscovery.h"

namespace pidterm {

void FillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options,
                       PortDiscoveryFailure& /*failure: nothing here can fail*/) {
    TryFillCommPortsList(list, options);
}

bool TryFillCommPortsList(CommPortsList& list, const PortDiscoveryOptions& options) {
    for (auto& name : FindCalloutDevices(options.devRoot)) {
        list.Add(std::move(name));
    }
    AddExtraPorts(list, options.extraPorts);
    list.Sort();
    return true;
}

}  // namespace pidterm
