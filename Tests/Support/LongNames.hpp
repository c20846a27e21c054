#pragma once

#include <string>
#include <vector>

namespace plumet::testing {

// A file name of `bytes` bytes ending in `ending`, made of `piece` (one
// character, one or more bytes of UTF-8) as often as fits, and plain
// letters for what is left.
inline std::string longName(std::size_t bytes, const std::string &piece,
                            const std::string &ending = ".png") {
    std::string name;
    while (name.size() + piece.size() + ending.size() <= bytes)
        name += piece;
    while (name.size() + ending.size() < bytes)
        name += 'a';
    return name + ending;
}

// Names up to the longest a folder allows (255 bytes), plain and in UTF-8
// of two, three and four bytes a character, near that length too.
inline std::vector<std::string> longNames() {
    return {longName(243, "a"),         longName(250, "b"),      longName(255, "c"),
            longName(255, "\u00e9"),    longName(254, "\u3042"), longName(255, "\u3042"),
            longName(253, "\U0001F98A")};
}

} // namespace plumet::testing
