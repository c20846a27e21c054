/*
 * Compares characters by id and look through sameText and by their names map.
 */
#include "Model/CharacterSpec.hpp"

namespace plumet {

bool CharacterSpec::operator==(const CharacterSpec &other) const {
    return sameText(id, other.id) && names == other.names && sameText(look, other.look);
}

} // namespace plumet
