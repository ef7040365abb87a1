#pragma once

#include <gtest/gtest.h>

#include <string>

#include "PortDiscovery.h"

namespace pidterm::test {

/// Port discovery that finds none of the machine's own ports (its sysfs and /dev are taken from
/// folders that do not exist) and offers `port` alone.
inline PortDiscoveryOptions OnlyPort(const std::string& port) {
    PortDiscoveryOptions options;
    options.sysRoot = testing::TempDir() + "pidterm-no-such-sys";
    options.devRoot = testing::TempDir() + "pidterm-no-such-dev";
    options.extraPorts = port;
    return options;
}

}  // namespace pidterm::test
