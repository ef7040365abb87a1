#pragma once

#include <cstdint>

namespace pidterm {

/// Converts an answer token to a number the way the regulator's texts are meant: leading white
/// space (0x09 to 0x0D) skipped, an optional sign directly followed by decimal digits, the digits
/// accumulated modulo 2^32 and read as a signed 32-bit value. Anything after the digits is
/// ignored; a token without digits gives 0. `token` is zero-terminated.
std::int32_t TokenToInt(const char* token);

}  // namespace pidterm
