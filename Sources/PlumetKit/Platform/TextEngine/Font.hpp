#pragma once

#include "Platform/TextEngine/FontFace.hpp"

#include <string>

namespace plumet {

// A face at a size in points: what the line flow sets text with. The face may
// be absent only on a system without any font; such a font measures nothing.
struct Font {
    FontFaceRef face;
    double size = 0;

    std::string postScriptName() const { return face ? face->postScriptName() : std::string(); }
    std::string familyName() const { return face ? face->familyName() : std::string(); }
    double ascent() const { return face ? face->ascender() * size / face->unitsPerEm() : 0; }
    double descent() const { return face ? face->descender() * size / face->unitsPerEm() : 0; }

    bool operator==(const Font &) const = default;
};

} // namespace plumet
