#pragma once

#include "Model/TextMap.hpp"

#include <string>

namespace plumet {

// One recurring character of the book.
struct CharacterSpec {
    std::string id;
    TextMap names;    // the character's name in each edition
    std::string look; // every picture prompt includes it, to keep pictures consistent

    bool operator==(const CharacterSpec &other) const;
};

} // namespace plumet
