// The set point and the regulation range become a reference only when both are plain decimal
// numbers as the regulator reports them.

#include <gtest/gtest.h>

#include <optional>

#include "SetPointReference.h"

namespace pidterm {
namespace {

struct ParseRow {
    const char* setPoint;
    const char* range;
    std::optional<SetPointReference> expected;
};

const ParseRow kParses[] = {
    {"60", "10", SetPointReference{60, 10}},
    {"0", "0", SetPointReference{0, 0}},
    {"-5", "3", SetPointReference{-5, 3}},
    {"0000000250", "0000000250", SetPointReference{250, 250}},  // ten characters, as read
    {"2147483648", "1", SetPointReference{2147483648.0, 1}},    // beyond 32 bits
    {"", "10", std::nullopt},                                   // an empty field
    {"60", "", std::nullopt},
    {"-", "10", std::nullopt},
    {"60x", "10", std::nullopt},
    {"60", " 10", std::nullopt},
    {"60 ", "10", std::nullopt},
    {"+60", "10", std::nullopt},
    {"60.5", "10", std::nullopt},
    {"--60", "10", std::nullopt},
    {"60", "-1", std::nullopt},  // a band cannot run backwards
    {"60", "-0", SetPointReference{60, 0}},
    {"99999999999999999999", "1", std::nullopt},  // too long to be a number at all
};

TEST(SetPointReference, IsReadOnlyFromTwoPlainDecimalNumbers) {
    for (const ParseRow& row : kParses) {
        SCOPED_TRACE(std::string("\"") + row.setPoint + "\" / \"" + row.range + "\"");
        EXPECT_EQ(SetPointReference::Parse(row.setPoint, row.range), row.expected);
    }
}

TEST(SetPointReference, SpansTheRangeEitherSideOfTheSetPoint) {
    const SetPointReference reference{60, 10};
    EXPECT_EQ(reference.Lower(), 50);
    EXPECT_EQ(reference.Upper(), 70);
}

}  // namespace
}  // namespace pidterm
