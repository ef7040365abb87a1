#include "NumberConversion.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace pidterm {
namespace {

struct Conversion {
    std::string token;
    std::int32_t expected;
};

class TokenToIntTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(TokenToIntTest, ConvertsTheWayTheRegulatorMeansIt) {
    EXPECT_EQ(TokenToInt(GetParam().token.c_str()), GetParam().expected)
        << "token \"" << GetParam().token << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, TokenToIntTest,
    ::testing::Values(
        // Plain values and signs.
        Conversion{"25", 25}, Conversion{"0", 0}, Conversion{"-3", -3}, Conversion{"+7", 7},
        // No digit after white space and sign gives 0.
        Conversion{"", 0}, Conversion{"-", 0}, Conversion{"+", 0}, Conversion{"abc", 0},
        Conversion{"--5", 0}, Conversion{"+-5", 0}, Conversion{"-\t5", 0},
        // Characters after the digits are ignored.
        Conversion{"12abc", 12}, Conversion{"7-3", 7}, Conversion{"OK!", 0},
        // White space is exactly 0x09 to 0x0D; 0x08 and bytes from 0x80 are not.
        Conversion{"\t42", 42}, Conversion{"\n-5", -5}, Conversion{"\x0b\x0c\r9", 9},
        Conversion{"\x08"
                   "9",
                   0},
        Conversion{"\x0e"
                   "9",
                   0},
        Conversion{"\x85"
                   "9",
                   0},
        Conversion{"\xa0"
                   "9",
                   0},
        // Arithmetic modulo 2^32, read as signed.
        Conversion{"2147483647", INT32_MAX}, Conversion{"2147483648", INT32_MIN},
        Conversion{"-2147483648", INT32_MIN}, Conversion{"4294967295", -1},
        Conversion{"4294967296", 0}, Conversion{"-4294967297", -1},
        Conversion{"99999999999", 1215752191}));

}  // namespace
}  // namespace pidterm
