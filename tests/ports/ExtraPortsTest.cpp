/*
 * Checks how a colon-separated text is split into port paths and how those paths are appended to a
 * list.
 */
#include "ExtraPorts.h"

#include <gtest/gtest.h>

namespace pidterm {
namespace {

using Names = std::vector<std::string>;

TEST(ExtraPorts, SplitsAtColonsLeavingOutEmptyEntriesAndKeepingEachAsWritten) {
    struct Case {
        const char* value;
        Names paths;
    };
    // Blanks and repeats survive: the last row splits at its one colon into two entries that keep
    // their blanks, and /tmp/b is given twice.
    const Case cases[] = {
        {"", {}},
        {":", {}},
        {":::", {}},
        {"/dev/pts/3", {"/dev/pts/3"}},
        {"/dev/pts/3:/tmp/regulator", {"/dev/pts/3", "/tmp/regulator"}},
        {":/dev/pts/3::/tmp/regulator:", {"/dev/pts/3", "/tmp/regulator"}},
        {"/tmp/b:/tmp/a:/tmp/b", {"/tmp/b", "/tmp/a", "/tmp/b"}},
        {" /tmp/my port : x", {" /tmp/my port ", " x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SplitExtraPorts(c.value), c.paths);
    }
}

TEST(ExtraPorts, AddsToTheListWithoutSortingOrDroppingWhatIsThere) {
    CommPortsList list;
    list.Add("/dev/ttyUSB0");
    // /tmp/z stays ahead of /tmp/a, so a caller that wants an ordered list has to sort it
    // afterwards.
    AddExtraPorts(list, "/tmp/z::/tmp/a");
    EXPECT_EQ(list.Names(), (Names{"/dev/ttyUSB0", "/tmp/z", "/tmp/a"}));
}

}  // namespace
}  // namespace pidterm
