/*
 * Fills a temporary folder with plain files named like device nodes and checks that the search
 * returns the cu. ones as full paths, and nothing at all for a folder that does not exist.
 */
#include "CalloutDevices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TempFolder.h"

namespace pidterm {
namespace {

using Names = std::vector<std::string>;

TEST(CalloutDevices, OffersTheCuNodesOnly) {
    const test::TempFolder dev;
    for (const char* node :
         {"cu.usbserial-1410", "tty.usbserial-1410", "cu.Bluetooth-Incoming-Port",
          "tty.Bluetooth-Incoming-Port", "cuaa0", "console", "null"}) {
        dev.WriteFile(node, "");
    }
    Names found = FindCalloutDevices(dev.Path());
    // The comparison is of exact order, so sorting first keeps the test independent of the order
    // in which the folder is listed.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Names{(dev.Path() / "cu.Bluetooth-Incoming-Port").string(),
                            (dev.Path() / "cu.usbserial-1410").string()}));
}

TEST(CalloutDevices, MissingDeviceFolderGivesNothing) {
    const test::TempFolder dev;
    EXPECT_TRUE(FindCalloutDevices(dev.Path() / "absent").empty());
}

}  // namespace
}  // namespace pidterm
