/*
 * Compares covers: picture paths and back colour through sameText, the back text as a map.
 */
#include "Model/CoverSpec.hpp"

namespace plumet {

bool CoverSpec::operator==(const CoverSpec &other) const {
    return sameText(front, other.front) && sameText(back, other.back) &&
           sameText(backColor, other.backColor) && backText == other.backText;
}

} // namespace plumet
