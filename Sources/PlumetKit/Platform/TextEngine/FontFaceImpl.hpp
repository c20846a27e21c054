#pragma once

// Private to the text engine: the HarfBuzz objects behind a FontFace.

#include "Platform/TextEngine/FontFace.hpp"

#include "Platform/TextEngine/FontHandles.hpp"

namespace plumet {

struct FontFace::Impl {
    std::filesystem::path file;
    int index = 0;
    std::string postScriptName;
    std::string familyName;
    bool bold = false;
    bool italic = false;
    int weight = 400;
    int unitsPerEm = 1000;
    int ascender = 0;
    int descender = 0;
    // Scaled to font units and made immutable: HarfBuzz's own OpenType
    // functions give unhinted metrics and may shape from several threads.
    HbFontPtr font;
};

} // namespace plumet
