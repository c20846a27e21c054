#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plumet {

// Conversions between the library's UTF-8 text and the UTF-16 code units in
// which the line flow counts its offsets. Malformed UTF-8 becomes U+FFFD, one
// replacement per bad byte, so lengths and offsets always agree.
namespace UTF16 {

std::u16string fromUTF8(std::string_view text);
std::string toUTF8(std::u16string_view text);
std::size_t length(std::string_view utf8);

} // namespace UTF16

} // namespace plumet
