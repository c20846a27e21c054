/*
 * Converts between UTF-8 and UTF-16 code units, reading UTF-8 through Unicode::decodeUTF8, so each
 * bad byte becomes one U+FFFD and counts as one unit. As a result, length always equals the size
 * that fromUTF8 would return.
 */
#include "Platform/TextEngine/UTF16.hpp"

#include "Base/Unicode.hpp"

namespace plumet {

// Reserving the byte count is enough, since no UTF-8 sequence yields more UTF-16 units than it has
// bytes: four bytes give two units.
std::u16string UTF16::fromUTF8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = Unicode::decodeUTF8(text, i);
        // U+1F600 leaves 0xF600 after the subtraction, so the pair is 0xD800 + 0x3D = 0xD83D and
        // 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string UTF16::toUTF8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            Unicode::appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone half of a pair (a line cut between the halves) has no
            // UTF-8 form.
            Unicode::appendUTF8(out, 0xFFFD);
        } else {
            Unicode::appendUTF8(out, unit);
        }
    }
    return out;
}

std::size_t UTF16::length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();)
        units += Unicode::decodeUTF8(utf8, i) >= 0x10000 ? 2 : 1;
    return units;
}

} // namespace plumet
