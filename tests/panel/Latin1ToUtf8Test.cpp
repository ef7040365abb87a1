// The link's byte texts as the message boxes take them.

#include <gtest/gtest.h>

#include "Latin1ToUtf8.h"

namespace pidterm {
namespace {

TEST(Latin1ToUtf8, KeepsAsciiAndWritesEveryOtherByteAsItsTwoByteCharacter) {
    const struct {
        std::string latin1;
        std::string utf8;
    } rows[] = {
        {"", ""},
        {"Cann't communicate with device", "Cann't communicate with device"},
        {std::string("\x7F", 1), std::string("\x7F", 1)},  // the last one-byte character
        {"\x80", "\xC2\x80"},                              // the first two-byte one
        {"COM\xE9", "COM\xC3\xA9"},                        // e acute
        {"\xFF", "\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},  // a zero byte stays
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Latin1ToUtf8(row.latin1), row.utf8);
    }
}

}  // namespace
}  // namespace pidterm
