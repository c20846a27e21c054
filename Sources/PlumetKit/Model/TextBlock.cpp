/*
 * Two blocks are equal when their ids match under canonical equivalence and their fit, zone and
 * per-edition texts all match.
 */
#include "Model/TextBlock.hpp"

namespace plumet {

bool TextBlock::operator==(const TextBlock &other) const {
    return sameText(id, other.id) && fit == other.fit && zone == other.zone && text == other.text;
}

} // namespace plumet
