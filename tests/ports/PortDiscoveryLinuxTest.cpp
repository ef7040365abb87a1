/*
 * Runs the port search on a made-up sysfs tree and checks which device paths reach the list, in
 * what order, and how extra ports are merged in. Discover serves the tests that need one search
 * into a fresh list; the others set up options and list themselves. Where a failure handler is
 * passed, a message or an exit fails the test, so those tests also check that neither happens.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "FakeSysfs.h"
#include "PortDiscovery.h"
#include "TempFolder.h"

namespace pidterm {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Nothing on Linux may end the program or show a message.
class NoFailureExpected final : public PortDiscoveryFailure {
public:
    void ShowMessage(const std::string& text, const std::string& caption) override {
        ADD_FAILURE() << "message shown: " << text << " / " << caption;
    }
    // It may not return, and really ending the process would cut off the remaining tests. The
    // exception leaves the search at once and GoogleTest reports it as a failure of the running
    // test.
    [[noreturn]] void Exit(int code) override {
        throw std::logic_error("Exit(" + std::to_string(code) + ") called");
    }
};

using test::FakeSysfs;

Names Discover(const fs::path& sysRoot, const std::string& extraPorts) {
    PortDiscoveryOptions options;
    options.sysRoot = sysRoot;
    // Just a prefix for the names found under sysRoot: the results are the same whether or not the
    // machine has such device nodes.
    options.devRoot = "/dev";
    options.extraPorts = extraPorts;
    CommPortsList list;
    NoFailureExpected failure;
    FillCommPortsList(list, options, failure);
    return list.Names();
}

TEST(PortDiscoveryLinux, OffersHardwareSerialPortsAndDropsPlaceholdersAndTerminals) {
    // The flag is false for the terminals that must be dropped. The text is the port type,
    // compared without the blanks around it, so " 0 \t\n" counts as 0 and ttyS2 is dropped like
    // ttyS0. Order is by text, which puts ttyS10 before ttyS4.
    const FakeSysfs sysfs({
        {"ttyUSB0", true, std::nullopt},
        {"ttyUSB1", true, std::nullopt},
        {"ttyACM0", true, std::nullopt},
        {"ttyS0", true, "0\n"},      // legacy placeholder without a UART
        {"ttyS2", true, " 0 \t\n"},  // the same, padded
        {"ttyS4", true, "4\n"},      // a 16550A that answered
        {"ttyS10", true, "4\n"},
        {"ttyS5", true, std::nullopt},  // no type to read: kept rather than hidden
        {"ptmx", false, std::nullopt},
        {"tty0", false, std::nullopt},
        {"console", false, std::nullopt},
    });
    EXPECT_EQ(Discover(sysfs.Sys(), ""), (Names{"/dev/ttyACM0", "/dev/ttyS10", "/dev/ttyS4",
                                                "/dev/ttyS5", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
}

TEST(PortDiscoveryLinux, ExtraPortsAreSortedWithTheRest) {
    const FakeSysfs sysfs({{"ttyUSB0", true, std::nullopt}, {"ttyS0", true, "0"}});
    // /dev/ttyUSB0 is both found and given as an extra, and both entries stay. /dev/pts/3 comes
    // first although it is an extra, so the sort has to run after the extras are added.
    EXPECT_EQ(Discover(sysfs.Sys(), "/tmp/regulator::/dev/pts/3:/dev/ttyUSB0"),
              (Names{"/dev/pts/3", "/dev/ttyUSB0", "/dev/ttyUSB0", "/tmp/regulator"}));
}

TEST(PortDiscoveryLinux, MissingSysfsGivesJustTheExtraPorts) {
    const test::TempFolder empty;
    const fs::path missing = empty.Path() / "sys";
    EXPECT_EQ(Discover(missing, ""), Names{});
    EXPECT_EQ(Discover(missing, "/tmp/b:/tmp/a"), (Names{"/tmp/a", "/tmp/b"}));
}

TEST(PortDiscoveryLinux, AppendsToWhatTheListHolds) {
    const test::TempFolder empty;
    PortDiscoveryOptions options;
    // An empty root yields no hardware ports, so /tmp/a is the one addition. It ends up before
    // /tmp/b, which was there already: the whole list is sorted, not just the new part.
    options.sysRoot = empty.Path();
    options.extraPorts = "/tmp/a";
    CommPortsList list;
    list.Add("/tmp/b");
    NoFailureExpected failure;
    FillCommPortsList(list, options, failure);
    EXPECT_EQ(list.Names(), (Names{"/tmp/a", "/tmp/b"}));
}

TEST(PortDiscoveryLinux, ReadingAgainFindsWhatWasPluggedInOrOutMeanwhile) {
    FakeSysfs sysfs({{"ttyUSB0", true, std::nullopt}});
    PortDiscoveryOptions options;
    options.sysRoot = sysfs.Sys();
    options.extraPorts = "/tmp/sim";
    CommPortsList before;
    EXPECT_TRUE(TryFillCommPortsList(before, options));
    EXPECT_EQ(before.Names(), (Names{"/dev/ttyUSB0", "/tmp/sim"}));

    sysfs.Add({"ttyACM0", true, std::nullopt});
    sysfs.Remove("ttyUSB0");
    // With a fresh list, the absence of /dev/ttyUSB0 can only come from the tree being read again.
    CommPortsList after;
    EXPECT_TRUE(TryFillCommPortsList(after, options));
    EXPECT_EQ(after.Names(), (Names{"/dev/ttyACM0", "/tmp/sim"}));
}

TEST(PortDiscoveryOptions, FromEnvironmentTakesTheExtraPortsAndTheSystemRoots) {
    // The 1 makes setenv replace a value that the environment of the test run may already hold.
    ASSERT_EQ(setenv("PIDTERM_EXTRA_PORTS", "/dev/pts/7:/tmp/sim", 1), 0);
    const auto options = PortDiscoveryOptions::FromEnvironment();
    EXPECT_EQ(options.extraPorts, "/dev/pts/7:/tmp/sim");
    EXPECT_EQ(options.sysRoot, fs::path("/sys"));
    EXPECT_EQ(options.devRoot, fs::path("/dev"));

    ASSERT_EQ(unsetenv("PIDTERM_EXTRA_PORTS"), 0);
    EXPECT_EQ(PortDiscoveryOptions::FromEnvironment().extraPorts, "");
}

}  // namespace
}  // namespace pidterm
