/*
 * Compares two book styles field by field, with sameText for the font and colour texts and plain
 * equality for the numbers and alignment.
 */
#include "Model/BookStyle.hpp"

#include "Model/TextMap.hpp"

namespace plumet {

bool BookStyle::operator==(const BookStyle &other) const {
    return sameText(font, other.font) && size == other.size && minSize == other.minSize &&
           lineHeight == other.lineHeight && headingScale == other.headingScale &&
           sameText(color, other.color) && align == other.align && padding == other.padding &&
           paragraphSpacing == other.paragraphSpacing;
}

} // namespace plumet
