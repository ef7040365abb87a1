#include "NumberConversion.h"

namespace pidterm {

std::int32_t TokenToInt(const char* token) {
    const auto* p = reinterpret_cast<const unsigned char*>(token);
    while (*p >= 0x09 && *p <= 0x0D)
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }

    // Unsigned arithmetic wraps modulo 2^32 by definition; the regulator's values never need
    // more, and a garbled token must not be undefined behaviour.
    std::uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace pidterm
