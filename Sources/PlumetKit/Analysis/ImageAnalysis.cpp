#include "Analysis/ImageAnalysis.hpp"

namespace plumet {

// Cyrillic letters U+0400 to U+04FF are encoded in UTF-8 with a lead byte of
// 0xD0 to 0xD3; no other character's encoding contains such a lead byte.
std::string_view ImageAnalysis::PictureWord::script() const {
    for (unsigned char c : text)
        if (c >= 0xD0 && c <= 0xD3)
            return "Cyrillic";
    return "Latin";
}

bool ImageAnalysis::isConsistent() const {
    if (cols <= 0 || rows <= 0)
        return false;
    std::size_t n = std::size_t(cols) * std::size_t(rows);
    return lum.size() == n && busy.size() == n && light.size() == n && subject.size() == n &&
           r.size() == n && g.size() == n && b.size() == n;
}

} // namespace plumet
