#pragma once

#include <string>
#include <string_view>

namespace pidterm {

/// `bytes` read as Latin-1, one character per byte, written as UTF-8: the link's texts are bytes
/// as the regulator and the port list give them, the message boxes take UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace pidterm
