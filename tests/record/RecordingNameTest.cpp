// A recording's file name: its start and its port, never a path out of the folder.

#include <gtest/gtest.h>

#include "RecordingName.h"

namespace pidterm {
namespace {

// Checks the text a recording's name is built from: a port reduced to one file name part with no
// separators, then joined to the run's local start and an optional number.
TEST(RecordingName, MakesPortsSafeForAFileName) {
    struct Row {
        const char* port;
        const char* safe;
    };
    // A leading /dev/ is dropped, further slashes become '-', and dots, colons and spaces become
    // '_'. Replacement goes byte by byte, so each two-byte é gives "__". The long by-id name is
    // cut at 40 characters.
    const Row rows[] = {
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/3", "pts-3"},
        {"COM5", "COM5"},
        {"\\\\.\\COM10", "COM10"},
        {"/tmp/regulator", "-tmp-regulator"},
        {"../../etc/passwd", "__-__-etc-passwd"},
        {"..", "__"},
        {"/dev/", "port"},
        {"", "port"},
        {"C:\\x y", "C_-x_y"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "serial-by-id-usb-FTDI_FT232R_USB_UART_A5"},
        {"\xC3\xA9t\xC3\xA9", "__t__"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.port);
        EXPECT_EQ(RecordingName::SafePort(row.port), row.safe);
    }
}

TEST(RecordingName, NamesTheLocalStartAndThePort) {
    const RunTime start{1797167109200, 60};  // 14:05:09.200 at UTC+1
    EXPECT_EQ(RecordingName::Make(start, "/dev/ttyUSB0"), "2026-12-13_14-05-09_ttyUSB0.csv");
    // The number follows the port as "-2".
    EXPECT_EQ(RecordingName::Make(start, "COM5", 2), "2026-12-13_14-05-09_COM5-2.csv");
}

}  // namespace
}  // namespace pidterm
