/*
 * Builds port lists from given names and checks the order that sorting leaves them in and what
 * indexing does inside and outside the bounds. The two tables hold one case per row, and each row
 * gets a fresh list, so no case depends on another. Names are added in the order written, which
 * matters where the sort has to keep that order.
 */
#include "CommPortsList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pidterm {
namespace {

using Names = std::vector<std::string>;

CommPortsList ListOf(const Names& names) {
    CommPortsList list;
    for (const auto& name : names) {
        list.Add(name);
    }
    return list;
}

TEST(CommPortsList, SortsAscendingIgnoringCaseAsTextsKeepingDuplicatesSideBySide) {
    struct Case {
        const char* what;
        Names added;
        Names sorted;
    };
    // Digits compare as characters, so COM10 comes before COM3. The underscore (95) precedes the B
    // of /dev/ttyAB only if letters are compared in lower case (b is 98); in upper case (B is 66)
    // it would follow. The row with com1, COM1 and Com1 needs a stable sort, as the three compare
    // equal.
    const Case cases[] = {
        {"empty list", {}, {}},
        {"one entry", {"COM7"}, {"COM7"}},
        {"numbers sort as texts", {"COM3", "COM1", "COM10"}, {"COM1", "COM10", "COM3"}},
        {"device paths as texts",
         {"/dev/ttyS2", "/dev/ttyUSB0", "/dev/ttyS10", "/dev/ttyACM0"},
         {"/dev/ttyACM0", "/dev/ttyS10", "/dev/ttyS2", "/dev/ttyUSB0"}},
        {"lower case is not put after upper case", {"COM3", "com20"}, {"com20", "COM3"}},
        {"mixed case and numbers",
         {"com2", "/dev/cu.usbserial-1410", "COM10", "/dev/cu.Bluetooth", "Com1"},
         {"/dev/cu.Bluetooth", "/dev/cu.usbserial-1410", "Com1", "COM10", "com2"}},
        {"a mark between Z and a sorts before letters",
         {"/dev/ttyAB", "/dev/ttyA_"},
         {"/dev/ttyA_", "/dev/ttyAB"}},
        {"a prefix comes first", {"COM10", "COM1"}, {"COM1", "COM10"}},
        {"duplicates side by side",
         {"COM2", "COM1", "COM3", "COM2"},
         {"COM1", "COM2", "COM2", "COM3"}},
        {"names equal but for case side by side, in the order found",
         {"com1", "COM2", "COM1", "Com1"},
         {"com1", "COM1", "Com1", "COM2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommPortsList list = ListOf(c.added);
        list.Sort();
        EXPECT_EQ(list.Names(), c.sorted);
        EXPECT_EQ(list.Count(), static_cast<int>(c.sorted.size()));
    }
}

TEST(CommPortsList, IndexOutsideTheListThrowsListIndexErrorNamingTheIndex) {
    struct Case {
        Names names;
        int index;
        const char* message;
    };
    const Case cases[] = {
        {{}, -1, "List index out of bounds (-1)"},
        {{}, 0, "List index out of bounds (0)"},
        {{"COM1", "COM2"}, -1, "List index out of bounds (-1)"},
        {{"COM1", "COM2"}, 2, "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CommPortsList list = ListOf(c.names);
        try {
            (void)list[c.index];
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            // Catching std::out_of_range shows that the error can be handled as the standard type;
            // the cast then checks that it really is the list's own.
            EXPECT_NE(dynamic_cast<const ListIndexError*>(&error), nullptr);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(CommPortsList, IndexInsideTheListGivesTheName) {
    const CommPortsList list = ListOf({"COM1", "COM2"});
    EXPECT_EQ(list[0], "COM1");
    EXPECT_EQ(list[1], "COM2");
}

}  // namespace
}  // namespace pidterm
