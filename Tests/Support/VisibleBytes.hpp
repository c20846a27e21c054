#pragma once

#include <string>
#include <string_view>

namespace plumet::testing {

// Bytes as a failure message can show them: printable ASCII as it is, a
// line break as "\n", a backslash doubled, every other byte as "\xNN".
inline std::string visible(std::string_view bytes) {
    std::string out;
    constexpr char digits[] = "0123456789abcdef";
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c >= 0x20 && c < 0x7f)
            out += char(c);
        else
            out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    }
    return out;
}

} // namespace plumet::testing
