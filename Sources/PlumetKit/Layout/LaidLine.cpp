/*
 * Compares laid lines by value: the shaped lines match when they are the same object, or when both
 * are present and equal, and every other field must match.
 */
#include "Layout/LaidLine.hpp"

#include "Platform/TextEngine/ShapedLine.hpp"

namespace plumet {

bool LaidLine::operator==(const LaidLine &other) const {
    bool sameShape = ctLine == other.ctLine || (ctLine && other.ctLine && *ctLine == *other.ctLine);
    return sameShape && text == other.text && x == other.x && baseline == other.baseline &&
           width == other.width && ascent == other.ascent && descent == other.descent &&
           heading == other.heading;
}

} // namespace plumet
