/*
 * Turns each byte into one or two UTF-8 bytes, so no input fails.
 */
#include "Latin1ToUtf8.h"

namespace pidterm {

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            text += byte;
        } else {
            // 0xE9 gives 0xC3, 0xA9: top two bits first, low six after.
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

}  // namespace pidterm
